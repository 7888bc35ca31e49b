#include "batch_table.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "batch_row.hpp"
#include "parallel_rows.hpp"

namespace py = pybind11;

namespace marivolt::python {

namespace {

// Rows converted between looks at Python's signal handlers.
constexpr std::size_t kSignalStride = 4096;

std::string lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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

// One output column, filled row by row from the workers (each row its own slot).
struct OutputColumn {
  enum Kind { number, flag, text } kind = number;
  std::vector<double> numbers;
  std::vector<std::int8_t> flags;  // -1 empty, 0, 1
  std::vector<std::string> texts;
  std::vector<std::uint8_t> hastext;

  void resize(std::size_t n) {
    if (kind == number) numbers.assign(n, std::numeric_limits<double>::quiet_NaN());
    if (kind == flag) flags.assign(n, -1);
    if (kind == text) {
      texts.assign(n, {});
      hastext.assign(n, 0);
    }
  }
  void set(std::size_t i, Cell&& cell) {
    if (auto* d = std::get_if<double>(&cell); d != nullptr && kind == number) numbers[i] = *d;
    if (auto* b = std::get_if<bool>(&cell); b != nullptr && kind == flag) flags[i] = *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&cell); s != nullptr && kind == text) {
      texts[i] = std::move(*s);
      hastext[i] = 1;
    }
  }
  py::object toarray() const {
    const auto n = static_cast<py::ssize_t>(std::max({numbers.size(), flags.size(), texts.size()}));
    if (kind == number) return py::array_t<double>(n, numbers.data());
    if (kind == flag) {
      py::array_t<bool> values(n), mask(n);
      auto v = values.mutable_unchecked<1>();
      auto m = mask.mutable_unchecked<1>();
      for (py::ssize_t i = 0; i < n; ++i) {
        v(i) = flags[static_cast<std::size_t>(i)] == 1;
        m(i) = flags[static_cast<std::size_t>(i)] < 0;
      }
      return py::make_tuple(values, mask);
    }
    py::array a(py::dtype("O"), std::vector<py::ssize_t>{n});
    for (py::ssize_t i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // Text from the engine is UTF-8 it made itself or took from the input; "replace" keeps a
      // stray byte from ever raising here.
      py::object value =
          hastext[k] ? py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
                           texts[k].data(), static_cast<py::ssize_t>(texts[k].size()), "replace"))
                     : py::none();
      if (!value) throw py::error_already_set();
      PyObject** slot = static_cast<PyObject**>(a.mutable_data(i));
      Py_XDECREF(*slot);
      *slot = value.release().ptr();
    }
    return a;
  }
};

}  // namespace

py::dict runbatch(const py::list& names, const py::list& columns, long firstline, unsigned jobs) {
  if (names.size() != columns.size()) throw py::value_error("batch: one column per name is needed");
  std::vector<std::string> header;
  for (const py::handle name : names) header.push_back(lowercase(celltextof(py::str(name))));
  if (const std::optional<std::string> problem = catalogueproblem(header))
    throw py::value_error("not a catalogue: " + *problem);

  std::size_t n = 0;
  if (!columns.empty()) n = static_cast<std::size_t>(py::len(columns[0]));
  // Only the columns the engine reads are converted; the others pass through in Python.
  static const std::vector<std::string> known = {
      "name", "ly",    "pc",        "parallax", "parallax_mas", "au", "vmag", "teff",
      "type", "class", "structure", "range",    "chemistry",    "x",  "y",    "cno"};
  std::vector<std::string> readheader;
  std::vector<std::vector<std::string>> readcolumns;
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (std::find(known.begin(), known.end(), header[c]) == known.end()) continue;
    readheader.push_back(header[c]);
    readcolumns.push_back(columntexts(columns[c], n));
  }

  const auto& outnames = batchcolumns();
  const auto& kinds = batchcolumnkinds();
  std::vector<OutputColumn> out(outnames.size());
  for (std::size_t c = 0; c < out.size(); ++c) {
    out[c].kind = std::holds_alternative<double>(kinds[c]) ? OutputColumn::number
                  : std::holds_alternative<bool>(kinds[c]) ? OutputColumn::flag
                                                           : OutputColumn::text;
    out[c].resize(n);
  }

  runparallel(n, jobs, [&](std::size_t i) {
    std::vector<std::string> cells(readheader.size());
    for (std::size_t c = 0; c < readheader.size(); ++c) cells[c] = readcolumns[c][i];
    std::vector<Cell> row = batchrow(readheader, cells, firstline + static_cast<long>(i));
    for (std::size_t c = 0; c < out.size() && c < row.size(); ++c) out[c].set(i, std::move(row[c]));
  });

  py::dict result;
  for (std::size_t c = 0; c < out.size(); ++c)
    result[std::string(outnames[c]).c_str()] = out[c].toarray();
  return result;
}

}  // namespace marivolt::python
