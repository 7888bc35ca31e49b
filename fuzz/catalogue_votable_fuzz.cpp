// Fuzz target of the VOTable reader: FIELDs and their VALUES, TABLEDATA, and base64 STREAMs of
// BINARY and BINARY2 rows (null masks, variable arrays), parsed by expat as the bytes arrive.
#include "catalogue_forms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzforms::readform(data, size, marivolt::InputFormat::votable, "stars.vot");
  return 0;
}
