// Fuzz target of the ECSV reader: the YAML header (yaml-cpp), its delimiter and datatypes, the
// header row checked against it, nulls, NaN and float32 cells.
#include "catalogue_forms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzforms::readform(data, size, marivolt::InputFormat::ecsv, "stars.ecsv");
  return 0;
}
