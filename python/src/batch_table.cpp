#include "batch_table.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "marivolt/star.hpp"
#include "parallel_rows.hpp"
#include "rows/batch_row.hpp"

namespace py = pybind11;

namespace marivolt::python {

namespace {

// Rows converted between looks at Python's signal handlers.
constexpr std::size_t kSignalStride = 4096;

// A cell as a catalogue file would hold it: numbers in the shortest form that reads back as
// the same double, "" for None and NaN (pandas' empty cell), text as it is.
std::string celltextof(py::handle value) {
  PyObject* p = value.ptr();
  if (p == Py_None) return {};
  if (PyUnicode_Check(p)) {
    // A lone surrogate becomes "?": the row is then refused for its cell, not the whole run.
    const auto bytes =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(p, "utf-8", "replace"));
    if (!bytes) throw py::error_already_set();
    return std::string(PyBytes_AS_STRING(bytes.ptr()),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
  }
  if (PyFloat_Check(p)) {
    const double d = PyFloat_AS_DOUBLE(p);
    return std::isnan(d) ? std::string() : shortest(d);
  }
  const py::str text(value);
  return celltextof(text);
}

std::vector<std::string> columntexts(const py::handle& column, std::size_t n) {
  std::vector<std::string> texts(n);
  const auto array = py::reinterpret_borrow<py::array>(column);
  if (array.ndim() != 1 || static_cast<std::size_t>(array.shape(0)) != n)
    throw py::value_error("batch: every column must hold one value per row");
  if (array.dtype().equal(py::dtype::of<double>())) {
    const auto values = array.cast<py::array_t<double>>().unchecked<1>();
    for (std::size_t i = 0; i < n; ++i) {
      const double d = values(static_cast<py::ssize_t>(i));
      if (!std::isnan(d)) texts[i] = shortest(d);
    }
    return texts;
  }
  if (array.dtype().kind() != 'O')
    throw py::type_error("batch: a column must be float64 or object");
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kSignalStride == kSignalStride - 1 && PyErr_CheckSignals() != 0)
      throw py::error_already_set();
    PyObject* const* slot = static_cast<PyObject* const*>(array.data(static_cast<py::ssize_t>(i)));
    texts[i] = celltextof(*slot != nullptr ? py::handle(*slot) : py::handle(Py_None));
  }
  return texts;
}

// The kind of a computed column, by its name (a star column may be prefixed star_).
enum class Kind { number, flag, count, text };

Kind kindof(std::string_view name) {
  if (name.substr(0, 5) == "star_") name.remove_prefix(5);
  for (std::string_view t : {"status", "error", "warnings", "type", "class", "vmag_from", "verdict",
                             "zams_kind", "zams_side"})
    if (name == t) return Kind::text;
  for (std::string_view f : {"white_dwarf", "red_dwarf", "red_giant", "zams_in_range"})
    if (name == f) return Kind::flag;
  for (std::string_view c :
       {"line", "posage_steps", "draws_dropped", "draws_luminosity_limit", "draws_undefined"})
    if (name == c) return Kind::count;
  return Kind::number;
}

const char* kindname(Kind kind) {
  switch (kind) {
    case Kind::number:
      return "number";
    case Kind::flag:
      return "flag";
    case Kind::count:
      return "count";
    case Kind::text:
      break;
  }
  return "text";
}

// One computed column, filled row by row from the workers (each row its own slot).
struct OutputColumn {
  Kind kind = Kind::number;
  std::vector<double> numbers;
  std::vector<std::int64_t> counts;
  std::vector<std::string> texts;
  std::vector<std::uint8_t> empty;  // 1 where the cell is empty

  void resize(std::size_t n) {
    empty.assign(n, 1);
    if (kind == Kind::number) numbers.assign(n, std::numeric_limits<double>::quiet_NaN());
    if (kind == Kind::flag || kind == Kind::count) counts.assign(n, 0);
    if (kind == Kind::text) texts.assign(n, {});
  }
  void set(std::size_t i, OutputValue&& value) {
    if (auto* d = std::get_if<double>(&value); d != nullptr && kind == Kind::number) {
      numbers[i] = *d;
      empty[i] = 0;
    } else if (auto* b = std::get_if<bool>(&value); b != nullptr && kind == Kind::flag) {
      counts[i] = *b ? 1 : 0;
      empty[i] = 0;
    } else if (auto* c = std::get_if<std::int64_t>(&value); c != nullptr && kind == Kind::count) {
      counts[i] = *c;
      empty[i] = 0;
    } else if (auto* s = std::get_if<std::string>(&value); s != nullptr && kind == Kind::text) {
      texts[i] = std::move(*s);
      empty[i] = 0;
    }
  }
  // (kind, values, mask): mask True where empty; text values are str or None.
  py::tuple toarrays() const {
    const auto n = static_cast<py::ssize_t>(empty.size());
    py::array_t<bool> mask(n);
    auto m = mask.mutable_unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i) m(i) = empty[static_cast<std::size_t>(i)] != 0;
    py::object values;
    if (kind == Kind::number) {
      values = py::array_t<double>(n, numbers.data());
    } else if (kind == Kind::flag) {
      py::array_t<bool> v(n);
      auto w = v.mutable_unchecked<1>();
      for (py::ssize_t i = 0; i < n; ++i) w(i) = counts[static_cast<std::size_t>(i)] == 1;
      values = v;
    } else if (kind == Kind::count) {
      values = py::array_t<std::int64_t>(n, counts.data());
    } else {
      py::array a(py::dtype("O"), std::vector<py::ssize_t>{n});
      for (py::ssize_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Text from the engine is UTF-8 it made itself or took from the input; "replace"
        // keeps a stray byte from ever raising here.
        py::object value =
            empty[k] ? py::object(py::none())
                     : py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
                           texts[k].data(), static_cast<py::ssize_t>(texts[k].size()), "replace"));
        if (!value) throw py::error_already_set();
        PyObject** slot = static_cast<PyObject**>(a.mutable_data(i));
        Py_XDECREF(*slot);
        *slot = value.release().ptr();
      }
      values = a;
    }
    return py::make_tuple(kindname(kind), values, mask);
  }
};

}  // namespace

py::dict runbatch(const py::list& names, const py::list& columns, long firstline, unsigned jobs,
                  const BatchErrorSettings& errors, bool allcolumns, const BatchInput& input) {
  if (names.size() != columns.size()) throw py::value_error("batch: one column per name is needed");
  std::vector<std::string> header;
  for (const py::handle name : names) header.push_back(celltextof(py::str(name)));
  std::vector<InputColumn> described;
  for (std::size_t i = 0; i < header.size(); ++i)
    described.push_back(
        InputColumn{header[i], i < input.units.size() ? input.units[i] : std::string(), {}});
  BatchLayout layout;
  try {
    layout = batchlayout(described, input.map, errors, allcolumns);
  } catch (const ErrorsWithoutErrorColumn& e) {
    throw py::value_error(std::string(e.what()).substr(2));  // "samples: needs ..."
  } catch (const NotACatalogue& e) {
    throw py::value_error(std::string("not a catalogue: ") + e.what());
  }

  std::size_t n = 0;
  if (!columns.empty()) n = static_cast<std::size_t>(py::len(columns[0]));
  // Every row's line number firstline + i must be a long: no wrap-around.
  if (n > 0 && firstline > std::numeric_limits<long>::max() - static_cast<long>(n - 1))
    throw py::value_error("first_line: " + std::to_string(firstline) +
                          " is out of range: the last row's line would pass " +
                          std::to_string(std::numeric_limits<long>::max()));
  // Only the columns the engine reads are converted; the others pass through in Python and
  // stand here as empty cells.
  const std::size_t width = header.size();
  std::vector<std::vector<std::string>> readcolumns(width);
  for (const int c : layout.index)
    if (c >= 0) readcolumns[static_cast<std::size_t>(c)] = columntexts(columns[c], n);

  const std::size_t computed = layout.columns.size() - width;
  std::vector<OutputColumn> out(computed);
  for (std::size_t c = 0; c < computed; ++c) {
    out[c].kind = kindof(layout.columns[width + c]);
    out[c].resize(n);
  }

  runparallel(n, jobs, [&](std::size_t i) {
    std::vector<std::string> cells(width);
    for (std::size_t c = 0; c < width; ++c)
      if (!readcolumns[c].empty()) cells[c] = readcolumns[c][i];
    // The row's index in the catalogue keys its draws: line 2 is the first row after the
    // header, as in a file (a Dask partition starts at its own first line).
    const long counted = firstline + static_cast<long>(i);
    // A file's rows keep the lines they were read from (blank lines and preambles between).
    const long line = i < input.lines.size() ? input.lines[i] : counted;
    BatchRow row = computebatchrow(layout, cells, line, {},
                                   static_cast<std::uint64_t>(counted >= 2 ? counted - 2 : 0));
    for (std::size_t c = 0; c < computed && width + c < row.values.size(); ++c)
      out[c].set(i, std::move(row.values[width + c]));
  });

  py::dict result;
  py::list inputnames, computednames;
  for (std::size_t c = 0; c < width; ++c) inputnames.append(layout.columns[c]);
  py::dict values;
  for (std::size_t c = 0; c < computed; ++c) {
    computednames.append(layout.columns[width + c]);
    values[py::str(layout.columns[width + c])] = out[c].toarrays();
  }
  result["input_columns"] = inputnames;
  result["columns"] = computednames;
  result["values"] = values;
  return result;
}

}  // namespace marivolt::python
