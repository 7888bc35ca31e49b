// The last stage of the model dialogue: the chemistry, the summary of everything entered, and
// the run itself (the report file opened, the depth scan, the file closed).
#pragma once

#include "console/console.hpp"
#include "console/report.hpp"
#include "dialogue/entry_state.hpp"
#include "marivolt/star.hpp"

namespace marivolt {

// The report's name, opened in the current directory and rewritten by every run.
inline constexpr const char* kReportName = "marivolt.txt";

// Asks until the answer is 1 to 5, stores the answer, X, Y, Z, mu and the CNO fraction and
// returns the answer.
int chemistryentry(Console& console, EntryState& s);
// The three questions of the custom chemistry (answer 3).
void custom_chemistry(Console& console, EntryState& s);

// The input summary for the chemistry answered.
void inputsummary(Console& console, EntryState& s, int chemistry);

// The depth scan as the run calls it: processmsmodels, or a stand-in in tests.
using ScanFunction = void (*)(EntryState& s, Console& console, Report& report);

// Opens the report, runs the scan into it, closes it and says how that went, then asks
// "Enter 1 for new run:". A report that cannot be opened is said so and nothing is run.
// End of input during the scan throws ProgramExit{1}; at the last question it is left to the
// caller (EndOfInput), since the run is complete by then.
void runscan(Console& console, EntryState& s, ScanFunction scan);

}  // namespace marivolt
