// `marivolt fields`: the table of the star's input fields, for people or as JSON.
#pragma once

namespace marivolt {

// argv[0] is "fields". Returns the exit status: 0, 2 a usage error, 3 standard output could
// not be written.
int runfieldscommand(int argc, char** argv);

}  // namespace marivolt
