#include "step_arrays.hpp"

#include <pybind11/numpy.h>

#include <limits>
#include <string>
#include <variant>

#include "marivolt/outputs.hpp"

namespace py = pybind11;

namespace marivolt::python {

namespace {

py::object cellobject(const OutputValue& cell) {
  if (const auto* d = std::get_if<double>(&cell)) return py::float_(*d);
  if (const auto* b = std::get_if<bool>(&cell)) return py::bool_(*b);
  if (const auto* s = std::get_if<std::string>(&cell)) return py::str(*s);
  if (const auto* k = std::get_if<std::int64_t>(&cell)) return py::int_(*k);
  return py::none();
}

}  // namespace

std::vector<const Step*> shownsteps(const ScanResult& result) {
  std::vector<const Step*> shown;
  for (const Step& step : result.steps)
    if (step.status != StepStatus::luminosity_limit) shown.push_back(&step);
  return shown;
}

py::dict steparrays(const std::vector<const Step*>& steps, const Star& star, bool all) {
  const auto n = static_cast<py::ssize_t>(steps.size());
  std::vector<OutputRow> rows;
  rows.reserve(steps.size());
  for (const Step* step : steps) rows.push_back(step_outputs(*step, star, all));
  // The kind of each column comes from a defined step with an age, so that an empty scan has
  // the same dtypes as a full one.
  Step probe;
  probe.distance_ly = star.distance_ly > 0 ? star.distance_ly : 1.0;
  probe.nuclear_ratio = 1.0;
  const OutputRow kinds = step_outputs(probe, star, all);
  py::dict arrays;
  for (std::size_t c = 0; c < kinds.size(); ++c) {
    const std::string name(kinds[c].first);
    const OutputValue& kind = kinds[c].second;
    if (name == "step") {
      py::array_t<std::int64_t> a(n);
      auto w = a.mutable_unchecked<1>();
      for (py::ssize_t i = 0; i < n; ++i) w(i) = steps[static_cast<std::size_t>(i)]->index;
      arrays[name.c_str()] = a;
    } else if (std::holds_alternative<double>(kind)) {
      py::array_t<double> a(n);
      auto w = a.mutable_unchecked<1>();
      for (py::ssize_t i = 0; i < n; ++i) {
        const OutputValue& cell = rows[static_cast<std::size_t>(i)][c].second;
        const auto* d = std::get_if<double>(&cell);
        w(i) = d != nullptr ? *d : std::numeric_limits<double>::quiet_NaN();
      }
      arrays[name.c_str()] = a;
    } else if (std::holds_alternative<bool>(kind)) {
      py::array_t<bool> a(n);
      auto w = a.mutable_unchecked<1>();
      for (py::ssize_t i = 0; i < n; ++i) {
        const OutputValue& cell = rows[static_cast<std::size_t>(i)][c].second;
        const auto* b = std::get_if<bool>(&cell);
        w(i) = b != nullptr && *b;
      }
      arrays[name.c_str()] = a;
    } else {
      py::array a(py::dtype("O"), std::vector<py::ssize_t>{n});
      for (py::ssize_t i = 0; i < n; ++i) {
        py::object value = cellobject(rows[static_cast<std::size_t>(i)][c].second);
        // The object array holds a reference of its own; the slot starts as None.
        PyObject** slot = static_cast<PyObject**>(a.mutable_data(i));
        Py_XDECREF(*slot);
        *slot = value.release().ptr();
      }
      arrays[name.c_str()] = a;
    }
  }
  return arrays;
}

py::object definedarray(const std::vector<const Step*>& steps) {
  py::array_t<bool> a(static_cast<py::ssize_t>(steps.size()));
  auto w = a.mutable_unchecked<1>();
  for (std::size_t i = 0; i < steps.size(); ++i)
    w(static_cast<py::ssize_t>(i)) = steps[i]->status == StepStatus::ok;
  return a;
}

py::dict stepdict(const Step& step, const Star& star) {
  py::dict d;
  for (const auto& [name, cell] : step_outputs(step, star, false)) {
    const std::string key(name);
    if (key == "step")
      d[key.c_str()] = py::int_(step.index);
    else
      d[key.c_str()] = cellobject(cell);
  }
  d["status"] = stepstatusname(step.status);
  return d;
}

const char* stepstatusname(StepStatus status) {
  switch (status) {
    case StepStatus::ok:
      return "ok";
    case StepStatus::luminosity_limit:
      return "luminosity_limit";
    case StepStatus::model_undefined:
      return "model_undefined";
  }
  return "ok";
}

const char* scanstatusname(const ScanResult& result) {
  if (result.end == ScanEnd::luminosity_limit) return "luminosity_limit";
  if (result.undefined()) return "model_undefined";
  return "ok";
}

}  // namespace marivolt::python
