// `marivolt scan`: one star from command-line options, one depth scan, the results as a
// table, CSV or JSON on standard output or in a file, and optionally the report file.
#pragma once

namespace marivolt {

// argv[0] is "scan". Returns the exit status: 0 every step defined, 1 the star could not be
// modelled (luminosity limit, model undefined), 2 a usage error, 3 an output not written.
int runscancommand(int argc, char** argv);

}  // namespace marivolt
