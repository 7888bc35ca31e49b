// The reference screens: fixed text, one choice each, chaining to one another and unwinding
// back to the main menu.
#pragma once

#include "console/console.hpp"

namespace marivolt {

void tsurf(Console& console);         // spectral type and temperature
void spectraldata(Console& console);  // spectral classes, colours, lines
void listmainseq(Console& console);   // sample stars and help notes
void brighteststars(Console& console);
void neareststars(Console& console);
void morehelp(Console& console);  // references
void whitedwarfs(Console& console);

}  // namespace marivolt
