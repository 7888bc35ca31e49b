// FITS tables (binary or ASCII extensions) through cfitsio: the columns from TTYPEn and TUNITn,
// the rows read a block at a time, each value as text: a float32 (E) as its shortest decimal,
// NaN and TNULLn as missing, text with its trailing blanks dropped.
#include <fitsio.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "rows/batch_row.hpp"
#include "rows/catalogue_forms.hpp"

namespace marivolt::detail {

namespace {

constexpr long kBlock = 512;  // rows read at a time

std::string fitserror(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  fits_clear_errmsg();
  return text;
}

std::string trimmedright(const char* text) {
  std::string s(text);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  std::size_t lead = 0;
  while (lead < s.size() && s[lead] == ' ') ++lead;
  return s.substr(lead);
}

enum class Read { text, logical, integer, real32, real64, unread };

struct FitsColumn {
  Read read = Read::unread;
  long repeat = 1;
  long width = 0;
};

class FitsStream : public CatalogueStream {
 public:
  FitsStream(const std::string& file, Compression compression, const InputOptions& options) {
    int status = 0;
    if (fits_open_diskfile(&fits_, file.c_str(), READONLY, &status) != 0)
      throw NotACatalogue("it is not a FITS file cfitsio reads: " + fitserror(status));
    try {
      struct stat st {};
      if (::stat(file.c_str(), &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
      findtable(options.table);
      readcolumns(compression);
    } catch (...) {
      int ignored = 0;
      fits_close_file(fits_, &ignored);
      throw;
    }
  }
  ~FitsStream() override {
    int status = 0;
    fits_close_file(fits_, &status);
  }
  FitsStream(const FitsStream&) = delete;
  FitsStream& operator=(const FitsStream&) = delete;

  bool next(CatalogueRecord& record) override {
    if (row_ >= rows_) return false;
    if (row_ >= blockstart_ + blocksize_) readblock();
    const long i = row_ - blockstart_;
    record.cells.assign(columns_.size(), std::string());
    record.error.clear();
    record.comment = false;
    for (std::size_t c = 0; c < columns_.size(); ++c) record.cells[c] = std::move(block_[c][i]);
    ++row_;
    record.line = static_cast<long>(row_);
    record.index = static_cast<long>(row_);
    record.terminated = true;
    record.end = consumed();
    return true;
  }

  std::uint64_t consumed() const override {
    if (rows_ == 0) return size_;
    const double part = static_cast<double>(row_) / static_cast<double>(rows_);
    return static_cast<std::uint64_t>(part * static_cast<double>(size_));
  }

 private:
  void check(int status, const std::string& what) const {
    if (status != 0) throw std::runtime_error(what + ": " + fitserror(status));
  }

  // The N-th table extension (from 1); a note where there are more and none was asked for.
  void findtable(int wanted) {
    const int want = wanted == 0 ? 1 : wanted;
    int found = 0;
    for (int hdu = 2;; ++hdu) {
      int type = 0, status = 0;
      if (fits_movabs_hdu(fits_, hdu, &type, &status) != 0) {
        fits_clear_errmsg();
        if (found == 0)
          throw NotACatalogue("the FITS file holds no table (no BINTABLE or TABLE extension)");
        throw NotACatalogue("--table " + std::to_string(want) + ": the file holds " +
                            std::to_string(found) + (found == 1 ? " table" : " tables"));
      }
      if (type != BINARY_TBL && type != ASCII_TBL) continue;
      if (++found == want) {
        hdu_ = hdu;
        break;
      }
    }
    if (wanted == 0) {
      for (int hdu = hdu_ + 1;; ++hdu) {
        int type = 0, status = 0;
        if (fits_movabs_hdu(fits_, hdu, &type, &status) != 0) {
          fits_clear_errmsg();
          break;
        }
        if (type == BINARY_TBL || type == ASCII_TBL) {
          note("the file holds more than one table: the first is read; --table N reads the N-th");
          break;
        }
      }
    }
    int type = 0, status = 0;
    check(fits_movabs_hdu(fits_, hdu_, &type, &status), "cannot read the table");
  }

  void readcolumns(Compression compression) {
    int status = 0, ncols = 0;
    check(fits_get_num_rowsll(fits_, &rows_, &status), "cannot read the table's size");
    check(fits_get_num_cols(fits_, &ncols, &status), "cannot read the table's size");
    StreamFacts facts;
    for (int c = 1; c <= ncols; ++c) {
      InputColumn column;
      char value[FLEN_VALUE] = {}, comment[FLEN_COMMENT] = {};
      const std::string n = std::to_string(c);
      status = 0;
      if (fits_read_key_str(fits_, ("TTYPE" + n).c_str(), value, comment, &status) == 0)
        column.name = trimmedright(value);
      else
        column.name = "col" + n;
      status = 0;
      fits_clear_errmsg();
      if (fits_read_key_str(fits_, ("TUNIT" + n).c_str(), value, comment, &status) == 0)
        column.unit = trimmedright(value);
      status = 0;
      fits_clear_errmsg();
      int typecode = 0;
      long repeat = 0, width = 0;
      check(fits_get_coltype(fits_, c, &typecode, &repeat, &width, &status),
            "cannot read column " + n);
      double scale = 1, zero = 0;
      {
        int s = 0;
        if (fits_read_key_dbl(fits_, ("TSCAL" + n).c_str(), &scale, comment, &s) != 0) scale = 1;
        s = 0;
        if (fits_read_key_dbl(fits_, ("TZERO" + n).c_str(), &zero, comment, &s) != 0) zero = 0;
        fits_clear_errmsg();
      }
      FitsColumn f;
      f.repeat = repeat;
      f.width = width;
      const int kind = typecode < 0 ? -typecode : typecode;
      const bool variable = typecode < 0;
      if (variable) {
        f.read = Read::unread;
      } else if (kind == TSTRING) {
        f.read = Read::text;
      } else if (kind == TLOGICAL) {
        f.read = Read::logical;
      } else if (kind == TFLOAT && scale == 1 && zero == 0) {
        f.read = Read::real32;
      } else if (kind == TDOUBLE || kind == TFLOAT) {
        f.read = Read::real64;
      } else if (kind == TBYTE || kind == TSBYTE || kind == TSHORT || kind == TUSHORT ||
                 kind == TLONG || kind == TULONG || kind == TINT || kind == TUINT ||
                 kind == TLONGLONG || kind == TULONGLONG || kind == TINT32BIT) {
        // Scaled integers are real numbers; TZERO alone is the unsigned-integer convention.
        f.read = scale == 1 && (zero == 0 || kind == TUSHORT || kind == TULONG || kind == TUINT ||
                                kind == TULONGLONG || kind == TSBYTE)
                     ? Read::integer
                     : Read::real64;
      }
      formats_.push_back(f);
      facts.columns.push_back(std::move(column));
    }
    facts.format = InputFormat::fits;
    facts.compression = compression;
    describe(std::move(facts));
  }

  // The next block of rows, column by column.
  void readblock() {
    blockstart_ = row_;
    blocksize_ = std::min<LONGLONG>(kBlock, rows_ - row_);
    block_.assign(formats_.size(), std::vector<std::string>(static_cast<std::size_t>(blocksize_)));
    for (std::size_t c = 0; c < formats_.size(); ++c)
      readcolumn(static_cast<int>(c) + 1, formats_[c]);
  }

  void readcolumn(int c, const FitsColumn& f) {
    std::vector<std::string>& out = block_[static_cast<std::size_t>(c) - 1];
    if (f.read == Read::unread) return;
    const LONGLONG first = blockstart_ + 1;
    const std::size_t rows = static_cast<std::size_t>(blocksize_);
    const std::size_t per =
        f.read == Read::text ? 1 : static_cast<std::size_t>(std::max(1L, f.repeat));
    const LONGLONG elements = static_cast<LONGLONG>(rows * per);
    int status = 0, anynull = 0;
    const std::string what =
        "cannot read the column " + columns_[static_cast<std::size_t>(c) - 1].name;
    std::vector<char> nulls(rows * per, 0);
    auto join = [&](auto values, auto text) {
      for (std::size_t r = 0; r < rows; ++r) {
        std::string cell;
        bool any = false;
        for (std::size_t k = 0; k < per; ++k) {
          const std::size_t i = r * per + k;
          if (k > 0) cell.push_back(' ');
          if (nulls[i] == 0) {
            const std::string one = text(values[i]);
            any = any || !one.empty();
            cell += one;
          }
        }
        out[r] = any ? std::move(cell) : std::string();
      }
    };
    switch (f.read) {
      case Read::text: {
        const long width = std::max(1L, f.width > 0 ? f.width : f.repeat);
        std::vector<std::vector<char>> storage(
            rows, std::vector<char>(static_cast<std::size_t>(width) + 1, 0));
        std::vector<char*> pointers(rows);
        for (std::size_t r = 0; r < rows; ++r) pointers[r] = storage[r].data();
        char empty[] = "";
        check(fits_read_col_str(fits_, c, first, 1, static_cast<LONGLONG>(rows), empty,
                                pointers.data(), &anynull, &status),
              what);
        for (std::size_t r = 0; r < rows; ++r) out[r] = trimmedright(pointers[r]);
        break;
      }
      case Read::logical: {
        std::vector<char> values(rows * per, 0);
        check(fits_read_colnull(fits_, TLOGICAL, c, first, 1, elements, values.data(), nulls.data(),
                                &anynull, &status),
              what);
        join(values, [](char v) { return std::string(v != 0 ? "true" : "false"); });
        break;
      }
      case Read::integer: {
        std::vector<LONGLONG> values(rows * per, 0);
        check(fits_read_colnull(fits_, TLONGLONG, c, first, 1, elements, values.data(),
                                nulls.data(), &anynull, &status),
              what);
        join(values, [](LONGLONG v) { return std::to_string(v); });
        break;
      }
      case Read::real32: {
        std::vector<float> values(rows * per, 0);
        check(fits_read_colnull(fits_, TFLOAT, c, first, 1, elements, values.data(), nulls.data(),
                                &anynull, &status),
              what);
        join(values, [](float v) { return std::isnan(v) ? std::string() : floattext(v); });
        break;
      }
      case Read::real64: {
        std::vector<double> values(rows * per, 0);
        check(fits_read_colnull(fits_, TDOUBLE, c, first, 1, elements, values.data(), nulls.data(),
                                &anynull, &status),
              what);
        join(values, [](double v) { return std::isnan(v) ? std::string() : doubletext(v); });
        break;
      }
      case Read::unread:
        break;
    }
  }

  fitsfile* fits_ = nullptr;
  int hdu_ = 0;
  LONGLONG rows_ = 0, row_ = 0, blockstart_ = 0, blocksize_ = 0;
  std::uint64_t size_ = 0;
  std::vector<FitsColumn> formats_;
  std::vector<std::vector<std::string>> block_;
};

}  // namespace

std::unique_ptr<CatalogueStream> openfits(const std::string& file, Compression compression,
                                          const InputOptions& options) {
  return std::make_unique<FitsStream>(file, compression, options);
}

}  // namespace marivolt::detail
