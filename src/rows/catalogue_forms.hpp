// The readers behind opencatalogue() (rows/catalogue_input.hpp), one per file form, each given
// the bytes as the dispatcher has them: decompressed, with their first bytes looked at.
#pragma once

#include <memory>
#include <string>

#include "rows/catalogue_input.hpp"
#include "rows/decompress.hpp"

namespace marivolt::detail {

// The chain of sources a stream reads from: the file's bytes, decompressed, looked into.
struct InputChain {
  std::unique_ptr<ByteSource> raw;
  std::unique_ptr<DecompressingSource> decompressed;
  std::unique_ptr<HeadSource> content;
  std::uint64_t consumed() const { return decompressed->rawconsumed(); }
};

// CSV, VizieR and ECSV: `format` csv or vizier forces that reading, automatic tells it by the
// rows under the header, ecsv expects the ECSV header.
std::unique_ptr<CatalogueStream> opentext(InputChain chain, InputFormat format,
                                          const InputOptions& options);
std::unique_ptr<CatalogueStream> openvotable(InputChain chain, const InputOptions& options);
// `file` is a regular file holding the FITS bytes as they are (not compressed).
std::unique_ptr<CatalogueStream> openfits(const std::string& file, Compression compression,
                                          const InputOptions& options);

// The shortest decimal of a float32 and of a double: what a typed file's number reads as.
std::string floattext(float value);
std::string doubletext(double value);

// A stream's description, for the readers: they are not its friends otherwise.
struct StreamFacts {
  std::vector<InputColumn> columns;
  InputFormat format = InputFormat::csv;
  Compression compression = Compression::none;
  std::vector<std::string> notes;
  char delimiter = 0;
};

}  // namespace marivolt::detail
