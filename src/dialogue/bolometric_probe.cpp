#include "dialogue/bolometric_probe.hpp"

namespace marivolt {

void bcprobe(Console& console, double bc, int i) {
  if (bc > 0) {
    console.printf("Error at probe[%d], bc > 0.0.", i);
    console.print("Enter 1 to proceed :");
    console.readchoice();
  }
}

}  // namespace marivolt
