#include "star_arguments.hpp"

#include <Python.h>

#include <array>
#include <cmath>
#include <optional>

#include "io/strict_number.hpp"

namespace py = pybind11;

namespace marivolt::python {

namespace {

std::string typenameof(py::handle value) {
  return Py_TYPE(value.ptr())->tp_name;
}

// The value for a message: its repr, cut short when long (a 400-digit int), or the type's name
// when repr itself fails (a hostile __repr__); the message must not.
std::string reprof(py::handle value) {
  constexpr std::size_t kLongest = 40;
  std::string text;
  try {
    text = py::repr(value).cast<std::string>();
  } catch (const py::error_already_set&) {
    return "<" + typenameof(value) + ">";
  }
  if (text.size() > kLongest) {
    std::size_t cut = kLongest / 2;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
    text = text.substr(0, cut) + "... (" + std::to_string(text.size()) + " characters)";
  }
  return text;
}

// A real number given as int, float or anything with __float__/__index__ (numpy scalars,
// Fraction, Decimal); not a bool, a text or bytes, which are mistakes rather than numbers.
std::optional<double> number(py::handle value, const char* keyword) {
  if (value.is_none()) return std::nullopt;
  PyObject* p = value.ptr();
  const bool numeric =
      PyFloat_Check(p) || PyLong_Check(p) ||
      (Py_TYPE(p)->tp_as_number != nullptr && (Py_TYPE(p)->tp_as_number->nb_float != nullptr ||
                                               Py_TYPE(p)->tp_as_number->nb_index != nullptr));
  if (PyBool_Check(p) || PyUnicode_Check(p) || PyBytes_Check(p) || !numeric)
    throw py::type_error(std::string(keyword) + ": expected a number, not " + typenameof(value) +
                         " " + reprof(value));
  const double d = PyFloat_AsDouble(p);
  if (d == -1.0 && PyErr_Occurred()) {
    if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
      PyErr_Clear();
      throw py::value_error(std::string(keyword) + ": " + reprof(value) + " " +
                            std::string(strictnumberproblem("1e999")));
    }
    throw py::error_already_set();
  }
  if (!std::isfinite(d))  // nan and inf, as a catalogue cell or an option would say
    throw py::value_error(std::string(keyword) + ": " + shortest(d) + " " +
                          std::string(strictnumberproblem(shortest(d))));
  return d;
}

// A str as UTF-8; one that cannot be (a lone surrogate) is refused by keyword.
std::string utf8(py::handle value, const char* keyword) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (data == nullptr) {
    PyErr_Clear();
    throw py::value_error(std::string(keyword) + ": " + reprof(value) +
                          " is not text that can be written as UTF-8");
  }
  return std::string(data, static_cast<std::size_t>(size));
}

std::optional<std::string> text(py::handle value, const char* keyword) {
  if (value.is_none()) return std::nullopt;
  if (!PyUnicode_Check(value.ptr()))
    throw py::type_error(std::string(keyword) + ": expected a str, not " + typenameof(value) + " " +
                         reprof(value));
  return utf8(value, keyword);
}

// The chemistry by name ("schwarzschild") or by its menu number (1, 2, 4, 5).
std::optional<std::string> chemistryname(py::handle value) {
  if (value.is_none()) return std::nullopt;
  PyObject* p = value.ptr();
  if (PyLong_Check(p) && !PyBool_Check(p)) return py::str(value).cast<std::string>();
  if (!PyUnicode_Check(p))
    throw py::type_error("chemistry: expected a name or a preset number, not " + typenameof(value) +
                         " " + reprof(value));
  return utf8(value, "chemistry");
}

// Text for a message with its control bytes written as \xNN: an exception's text ends at a
// NUL, and a message should show what it names.
std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

constexpr std::array<const char*, 25> kKeywords = {
    "ly",         "pc",          "parallax",       "parallax_mas",       "au",
    "vmag",       "teff",        "type",           "cls",                "structure",
    "range",      "chemistry",   "x",              "y",                  "cno",
    "name",       "ly_error",    "pc_error",       "parallax_error",     "parallax_mas_error",
    "au_error",   "vmag_error",  "teff_error",     "samples",            "seed",
};

}  // namespace

StarRequest starrequestfrom(const py::dict& kwargs) {
  for (const auto& item : kwargs) {
    const std::string key = py::str(item.first).cast<std::string>();
    bool known = false;
    for (const char* k : kKeywords) known = known || key == k;
    if (!known)
      throw py::type_error("unexpected keyword argument '" + escaped(key) +
                           "' (the keywords are ly, pc, parallax, parallax_mas, au, vmag, teff, "
                           "type, cls, structure, range, chemistry, x, y, cno, name, ly_error, "
                           "pc_error, parallax_error, parallax_mas_error, au_error, vmag_error, "
                           "teff_error, samples, seed)");
  }
  auto get = [&kwargs](const char* key) -> py::handle {
    return kwargs.contains(key) ? py::handle(kwargs[key]) : py::handle(Py_None);
  };
  StarRequest r;
  r.ly = number(get("ly"), "ly");
  r.pc = number(get("pc"), "pc");
  r.parallax = number(get("parallax"), "parallax");
  r.parallax_mas = number(get("parallax_mas"), "parallax_mas");
  r.au = number(get("au"), "au");
  r.vmag = number(get("vmag"), "vmag");
  r.teff = number(get("teff"), "teff");
  r.type = text(get("type"), "type");
  r.cls = text(get("cls"), "cls");
  r.structure = number(get("structure"), "structure");
  r.range = number(get("range"), "range");
  r.chemistry = chemistryname(get("chemistry"));
  r.x = number(get("x"), "x");
  r.y = number(get("y"), "y");
  r.cno = number(get("cno"), "cno");
  r.name = text(get("name"), "name");
  r.ly_error = number(get("ly_error"), "ly_error");
  r.pc_error = number(get("pc_error"), "pc_error");
  r.parallax_error = number(get("parallax_error"), "parallax_error");
  r.parallax_mas_error = number(get("parallax_mas_error"), "parallax_mas_error");
  r.au_error = number(get("au_error"), "au_error");
  r.vmag_error = number(get("vmag_error"), "vmag_error");
  r.teff_error = number(get("teff_error"), "teff_error");
  r.samples = number(get("samples"), "samples");
  r.seed = number(get("seed"), "seed");
  return r;
}

std::string keywordfor(std::string_view field) {
  if (field == "class") return "cls";
  return std::string(field);
}

BuiltStar buildstarorraise(const StarRequest& request) {
  Result<BuiltStar> built = buildstar(request);
  if (!built) {
    FieldError e = built.error();
    e.value = escaped(e.value);
    throw py::value_error(e.message(keywordfor(e.field)));
  }
  return std::move(built.value());
}

}  // namespace marivolt::python
