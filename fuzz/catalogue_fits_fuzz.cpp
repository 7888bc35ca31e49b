// Fuzz target of the FITS reader: the bytes (copied to a temporary file first, as from a pipe)
// through cfitsio, a table's columns, their units and every row read a block at a time.
#include "catalogue_forms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzforms::readform(data, size, marivolt::InputFormat::fits, "stars.fits");
  return 0;
}
