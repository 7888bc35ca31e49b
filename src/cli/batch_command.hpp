// `marivolt batch`: many stars from a catalogue in one run.
#pragma once

namespace marivolt {

// argv[0] is "batch"; returns the exit status.
int runbatchcommand(int argc, char** argv);

}  // namespace marivolt
