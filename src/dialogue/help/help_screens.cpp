#include "dialogue/help/help_screens.hpp"

namespace marivolt {

// Placeholders until the screens are written.
void tsurf(Console& console) { console.readchoice(); }
void spectraldata(Console& console) { console.readchoice(); }
void listmainseq(Console& console) { console.readchoice(); }
void brighteststars(Console& console) { console.readchoice(); }
void neareststars(Console& console) { console.readchoice(); }
void morehelp(Console& console) { console.readchoice(); }
void whitedwarfs(Console& console) { console.readchoice(); }

}  // namespace marivolt
