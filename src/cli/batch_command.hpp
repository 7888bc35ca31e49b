// `marivolt batch`: a catalogue of stars in, one result row per star out, in input order,
// scanned on every core; bad rows become error rows, interrupted runs continue with --resume.
#pragma once

namespace marivolt {

// argv[0] is "batch". Returns the exit status: 0 every row ok, 1 some row not, 2 usage or not
// a catalogue, 3 the output cannot be written, 130 interrupted.
int runbatchcommand(int argc, char** argv);

}  // namespace marivolt
