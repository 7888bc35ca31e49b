#include "dialogue/bolometric_probe.hpp"

#include "reference/bolometric.hpp"

namespace marivolt {

void bcprobe(Console& console, double bc, int i) {
  if (bc > 0) {
    console.printf("Error at probe[%d], bc > 0.0.", i);
    console.print("Enter 1 to proceed :");
    console.readchoice();
  }
}

double bolometric(Console& console, double xt) {
  return bolometric(xt, [&console](double bc, int i) { bcprobe(console, bc, i); });
}

}  // namespace marivolt
