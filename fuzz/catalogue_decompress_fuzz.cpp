// Fuzz target of the decompression layer: gzip, bzip2, xz and zstd streams told by their magic
// bytes and decompressed as they are read, whole, cut short or corrupt, and what they hold read
// as a catalogue of any form.
#include "catalogue_forms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzforms::readform(data, size, marivolt::InputFormat::automatic, "stars.csv.gz");
  return 0;
}
