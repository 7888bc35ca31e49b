#include "star_arguments.hpp"

#include <Python.h>

#include <cmath>
#include <optional>

#include "io/escaped_controls.hpp"
#include "io/strict_number.hpp"
#include "marivolt/fields.hpp"

namespace py = pybind11;

namespace marivolt::python {

namespace {

// This is the name the type object itself carries, so no Python code of the value runs; reprof
// relies on that when repr has failed.
std::string typenameof(py::handle value) {
  return Py_TYPE(value.ptr())->tp_name;
}

// The value for a message: its repr, cut short when long (a 400-digit int), or the type's name
// when repr itself fails (a hostile __repr__); the message must not.
std::string reprof(py::handle value) {
  constexpr std::size_t kLongest = 40;
  std::string text;
  try {
    // A Python error raised by repr is taken over by error_already_set, so none stays pending when
    // the caller throws its own exception.
    text = py::repr(value).cast<std::string>();
  } catch (const py::error_already_set&) {
    return "<" + typenameof(value) + ">";
  }
  if (text.size() > kLongest) {
    // Starts at byte 20 and steps back over continuation bytes, so that a character is never
    // split: with a two-byte character at bytes 19 and 20, the cut falls at 19. A 400-digit int
    // becomes its first 20 digits and "... (400 characters)"; the size is read before the
    // assignment shortens the text.
    std::size_t cut = kLongest / 2;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
    text = text.substr(0, cut) + "... (" + std::to_string(text.size()) + " characters)";
  }
  return text;
}

// The numeric types a keyword takes besides int and float (and their subclasses): numpy's
// integer and floating scalars, and the standard library's Fraction and Decimal. Kept for the
// life of the process (the interpreter may be finalising when a static object would go).
PyObject* realtypes() {
  static PyObject* types = [] {
    py::module_ numpy = py::module_::import("numpy");
    py::tuple t = py::make_tuple(numpy.attr("integer"), numpy.attr("floating"),
                                 py::module_::import("fractions").attr("Fraction"),
                                 py::module_::import("decimal").attr("Decimal"));
    return t.release().ptr();
  }();
  return types;
}

// A real number: a Python int or float, a numpy integer or floating scalar, a Fraction or a
// Decimal. Not a bool (numpy's either), an array (even of one element), text or anything else,
// which are mistakes rather than numbers: TypeError naming the keyword. A whole-number field
// (seed, samples) takes an int only when a double holds it exactly, as its text must be.
bool realnumber(py::handle value) {
  PyObject* p = value.ptr();
  if (PyBool_Check(p)) return false;
  if (PyFloat_Check(p) || PyLong_Check(p)) return true;
  const int is = PyObject_IsInstance(p, realtypes());
  if (is < 0) throw py::error_already_set();
  return is == 1;
}

std::optional<double> number(py::handle value, const Field& field, const char* keyword) {
  if (value.is_none()) return std::nullopt;
  PyObject* p = value.ptr();
  if (!realnumber(value))
    throw py::type_error(std::string(keyword) + ": expected a number, not " + typenameof(value) +
                         " " + reprof(value));
  if (field.bounds.whole && field.bounds.max && (PyLong_Check(p) || PyIndex_Check(p)) &&
      !PyFloat_Check(p)) {
    py::object integer = py::reinterpret_steal<py::object>(PyNumber_Index(p));
    if (!integer) throw py::error_already_set();
    int overflow = 0;
    const long long whole = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    if (whole == -1 && PyErr_Occurred()) throw py::error_already_set();
    const auto limit = static_cast<long long>(*field.bounds.max);
    if (overflow != 0 || whole > limit || whole < -limit)
      throw py::value_error(std::string(keyword) + ": " + reprof(integer) + " " +
                            field_bounds_words(field));
  }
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
  // The size is asked for so that a NUL inside the str does not end the copy early. The buffer
  // belongs to the str object, hence the copy into a std::string.
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (data == nullptr) {
    // The pending encoding error must go before another exception is raised in its place.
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
std::optional<std::string> chemistry_name(py::handle value) {
  if (value.is_none()) return std::nullopt;
  PyObject* p = value.ptr();
  if (PyLong_Check(p) && !PyBool_Check(p)) return py::str(value).cast<std::string>();
  if (!PyUnicode_Check(p))
    throw py::type_error("chemistry: expected a name or a preset number, not " + typenameof(value) +
                         " " + reprof(value));
  return utf8(value, "chemistry");
}

// Every keyword, in the table's order: "ly, pc, ...".
std::string keywordlist() {
  std::string list;
  for (const Field& f : fields()) list += (list.empty() ? "" : ", ") + keyword_name(f);
  return list;
}

}  // namespace

bool isrealnumber(py::handle value) {
  return realnumber(value);
}

StarRequest starrequestfrom(const py::dict& kwargs) {
  for (const auto& item : kwargs) {
    const std::string key = py::str(item.first).cast<std::string>();
    bool known = false;
    for (const Field& f : fields()) known = known || key == keyword_name(f);
    if (!known)
      throw py::type_error("unexpected keyword argument '" +
                           escapedcontrols(key, Newlines::escaped) + "' (the keywords are " +
                           keywordlist() + ")");
  }
  StarRequest r;
  for (const Field& f : fields()) {
    const std::string keyword = keyword_name(f);
    const py::handle value =
        kwargs.contains(keyword) ? py::handle(kwargs[keyword.c_str()]) : py::handle(Py_None);
    if (f.number != nullptr)
      r.*f.number = number(value, f, keyword.c_str());
    else if (f.name == "chemistry")  // also the dialogue's menu numbers
      r.*f.text = chemistry_name(value);
    else
      r.*f.text = text(value, keyword.c_str());
  }
  return r;
}

std::string keywordfor(std::string_view field) {
  if (const Field* f = find_field(field)) return keyword_name(*f);
  return std::string(field);
}

py::dict requestkeywords(const StarRequest& request) {
  py::dict d;
  for (const Field& f : fields()) {
    py::object value = py::none();
    if (f.number != nullptr && request.*f.number)
      value = py::float_(*(request.*f.number));
    else if (f.text != nullptr && request.*f.text)
      value = py::str(*(request.*f.text));
    d[py::str(keyword_name(f))] = value;
  }
  return d;
}

namespace {

py::object pythonvalue(const FieldValue& value) {
  if (const double* d = std::get_if<double>(&value)) {
    // Whole defaults are shown as ints, 5.0 as 5, while 0.1 stays a float. The bound is 2^53,
    // below which a double holds every whole number exactly, and it also keeps the cast within
    // long long; infinity fails it and NaN fails the comparison before it.
    if (*d == std::trunc(*d) && std::fabs(*d) < 9007199254740992.0)
      return py::int_(static_cast<long long>(*d));
    return py::float_(*d);
  }
  return py::str(std::string(std::get<std::string_view>(value)));
}

std::string pythonrepr(const FieldValue& value) {
  if (std::holds_alternative<double>(value)) return field_value_text(value);
  return "'" + field_value_text(value) + "'";
}

std::string keywordtext(std::string_view text, FieldGroup group) {
  return field_text(text, group, [](const Field& f) { return keyword_name(f); });
}

// A number's bounds for the docstring: ", 0 to 1", ", > 0", ", >= 0", ", whole".
std::string keywordbounds(const FieldBounds& b) {
  std::string out;
  if (b.min && b.max && b.min_inclusive && b.max_inclusive) {
    out = ", " + field_number_text(*b.min) + " to " + field_number_text(*b.max);
  } else {
    if (b.min) out += std::string(b.min_inclusive ? ", >= " : ", > ") + field_number_text(*b.min);
    if (b.max)
      out += std::string(b.min ? " and" : ",") + (b.max_inclusive ? " <= " : " < ") +
             field_number_text(*b.max);
  }
  if (b.whole) out += ", whole";
  return out;
}

}  // namespace

py::list keywordsignature() {
  py::list list;
  for (const Field& f : fields()) {
    py::object fallback = py::none();
    if (f.default_value && f.default_stands_alone) fallback = pythonvalue(*f.default_value);
    list.append(py::make_tuple(keyword_name(f), fallback));
  }
  return list;
}

std::string keywordparameters() {
  std::string doc;
  for (FieldGroup group : field_groups()) {
    const std::string rule = keywordtext(field_group_rule(group), group);
    if (!rule.empty()) doc += std::string(field_group_title(group)) + ": " + rule + ".\n";
  }
  doc += "\nParameters\n----------\n";
  for (const Field& f : fields()) {
    std::string type;
    if (!f.choices.empty()) {
      type = "{";
      for (std::size_t i = 0; i < f.choices.size(); ++i)
        type += (i == 0 ? "" : ", ") + pythonrepr(f.choices[i]);
      type += "}";
    } else {
      type = f.number != nullptr ? "float" : "str";
    }
    if (f.kind == FieldKind::number) type += keywordbounds(f.bounds);
    if (!f.unit.empty()) type += ", unit " + std::string(f.unit);
    if (f.default_value) type += ", default " + pythonrepr(*f.default_value);
    doc += keyword_name(f) + " : " + type + "\n    " + keywordtext(f.help, f.group) + "\n";
  }
  return doc;
}

BuiltStar buildstarorraise(const StarRequest& request) {
  Result<BuiltStar> built = build_star(request);
  if (!built) {
    FieldError e = built.error();
    e.value = escapedcontrols(e.value, Newlines::escaped);
    throw py::value_error(e.message(keywordfor(e.field)));
  }
  return std::move(built.value());
}

}  // namespace marivolt::python
