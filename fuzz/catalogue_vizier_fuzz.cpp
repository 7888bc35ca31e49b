// Fuzz target of the text readers: VizieR's ASU-TSV and its CSV, and plain CSV with comment
// lines and padded cells, told apart by the rows under the header, or forced as CSV or as
// VizieR (by bits of the first byte).
#include "catalogue_forms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr marivolt::InputFormat kForms[] = {marivolt::InputFormat::automatic,
                                              marivolt::InputFormat::csv,
                                              marivolt::InputFormat::vizier};
  const marivolt::InputFormat form = size > 0 ? kForms[(data[0] >> 3) % 3] : kForms[0];
  fuzzforms::readform(data, size, form, "stars.tsv");
  return 0;
}
