// The two ways a run ends before the user chooses to exit. Both unwind to the program's entry
// point, which prints what is left to print and returns the exit status; nothing calls exit().
#pragma once

namespace marivolt {

// A question found no token left on the console.
struct EndOfInput {};

// The run must end now with this exit status (the luminosity limit, end of input inside the
// model dialogue). Whatever had to be said has been printed already.
struct ProgramExit {
  int status;
};

}  // namespace marivolt
