// The compiled half of the Python package: marivolt._core. The star, the scan result and the
// catalogue run are engine values held by Python objects; marivolt/__init__.py gives them the
// documented keyword API. Every scan runs with the GIL released.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "batch_table.hpp"
#include "catalogue_file.hpp"
#include "io/nearest_name.hpp"
#include "marivolt/outputs.hpp"
#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"
#include "marivolt/uncertainty.hpp"
#include "render/field_table.hpp"
#include "render/json_output.hpp"
#include "render/output_table.hpp"
#include "render/scan_plot.hpp"
#include "render/scan_text.hpp"
#include "render/uncertainty_output.hpp"
#include "rows/batch_row.hpp"
#include "rows/error_options.hpp"
#include "rows/version.hpp"
#include "star_arguments.hpp"
#include "step_arrays.hpp"

namespace py = pybind11;

namespace marivolt::python {

namespace {

// A star as understood, with what the builders had to say about it.
struct PyStar {
  Star star;
  std::vector<std::string> notes;
  StarRequest request;  // what it was built from: a pickle rebuilds it from this
};

// A finished scan and its ZAMS distance; the arrays are made when Python asks for them.
struct PyScan {
  // Shared, so the scan keeps its star alive after Python has dropped its own reference.
  std::shared_ptr<const PyStar> star;
  ScanResult result;
  Zams zams;
};

py::object fieldobject(const OutputValue& cell) {
  if (const auto* d = std::get_if<double>(&cell)) return py::float_(*d);
  if (const auto* b = std::get_if<bool>(&cell)) return py::bool_(*b);
  if (const auto* s = std::get_if<std::string>(&cell)) return py::str(*s);
  if (const auto* k = std::get_if<std::int64_t>(&cell)) return py::int_(*k);
  return py::none();
}

py::dict stardict(const Star& star) {
  py::dict d;
  for (const auto& [name, cell] : star_outputs(star))
    d[std::string(name).c_str()] = fieldobject(cell);
  d["chemistry"] = chemistry_name(star.chemistry.preset);
  return d;
}

std::string starrepr(const Star& star) {
  std::string s = "Star(name=" + py::repr(py::str(star.name)).cast<std::string>();
  s += ", distance_ly=" + shortest(star.distance_ly);
  s += ", type='" + spectral_type_name(star.type) + "'";
  s += ", cls='" + luminosity_class_name(star.luminosity_class) + "'";
  s += ", teff_k=" + shortest(star.teff_k);
  s += ", vmag=" + shortest(star.vmag);
  s += ", chemistry='" + chemistry_name(star.chemistry.preset) + "'";
  s += ", x=" + shortest(star.chemistry.x) + ", y=" + shortest(star.chemistry.y) +
       ", z=" + shortest(star.chemistry.z) + ")";
  return s;
}

// What makes two stars equal: every field of the star as understood, with its notes.
py::tuple starkey(const PyStar& s) {
  py::list items;
  for (const auto& [name, cell] : star_outputs(s.star))
    items.append(py::make_tuple(std::string(name), fieldobject(cell)));
  items.append(py::make_tuple("chemistry", chemistry_name(s.star.chemistry.preset)));
  items.append(py::make_tuple("teff_given", s.star.type_from_teff));
  items.append(py::make_tuple("notes", py::tuple(py::cast(s.notes))));
  return py::tuple(items);
}

// The error bars of a scan whose star was given with errors: (the uncertainty as JSON text,
// the draws as CSV text), or None without errors. Refused errors raise ValueError.
std::optional<ErrorPlan> errorsorraise(const StarRequest& request) {
  const auto plan = build_errors(request);
  if (!plan) {
    FieldError e = plan.error();
    throw py::value_error(e.message(keywordfor(e.field)));
  }
  return *plan;
}

py::object scanuncertainty(const PyStar& star, const Zams& zams) {
  const std::optional<ErrorPlan> plan = errorsorraise(star.request);
  if (!plan) return py::none();
  std::string json, csv;
  {
    py::gil_scoped_release release;
    const DrawPlan draws(star.star, zams, *plan);
    const std::vector<Draw> all = drawinparallel(draws);
    const Uncertainty u = summarize(*plan, all);
    json =
        uncertaintyjson(u).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    csv = drawscsv(u.unit, all);
  }
  return py::make_tuple(json, csv);
}

std::shared_ptr<PyStar> makestar(const py::dict& kwargs) {
  StarRequest request = starrequestfrom(kwargs);
  BuiltStar built = buildstarorraise(request);
  // Called only for its exception: refused errors stop the star from being built instead of
  // surfacing at the first call of uncertainty. The plan is dropped and made again there.
  errorsorraise(request);
  // The request is moved last, after both the builder and the error check have read it.
  return std::make_shared<PyStar>(
      PyStar{std::move(built.star), std::move(built.notes), std::move(request)});
}

std::shared_ptr<PyScan> runscan(const std::shared_ptr<const PyStar>& star) {
  auto s = std::make_shared<PyScan>();
  s->star = star;
  {
    py::gil_scoped_release release;
    s->result = scan(star->star);
    s->zams = find_zams(s->result);
  }
  return s;
}

py::dict modelatdistance(const PyStar& star, py::handle distance) {
  PyObject* p = distance.ptr();
  if (!isrealnumber(distance))
    throw py::type_error(std::string("distance_ly: expected a number, not ") + Py_TYPE(p)->tp_name);
  const double d = PyFloat_AsDouble(p);
  if (d == -1.0 && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw py::error_already_set();
    PyErr_Clear();
    throw py::value_error("distance_ly: the value is out of the range of numbers");
  }
  if (!std::isfinite(d) || !(d > 0))
    throw py::value_error("distance_ly: " + shortest(d) +
                          " is not a positive finite number of light-years");
  Step step;
  {
    py::gil_scoped_release release;
    step = model_at(star.star, d);
  }
  return stepdict(step, star.star);
}

py::dict zamsdict(const Zams& zams, const Star& star) {
  py::dict d;
  for (const auto& [key, value] : zamskeyed(zams, star, output_place::python))
    d[std::string(key).c_str()] = fieldobject(value);
  d["a"] = zams.bracket_near_ly;
  d["b"] = zams.bracket_far_ly;
  d["searched_near_ly"] = zams.searched_near_ly;
  d["searched_far_ly"] = zams.searched_far_ly;
  return d;
}

}  // namespace

}  // namespace marivolt::python

PYBIND11_MODULE(_core, m) {
  using namespace marivolt;
  using namespace marivolt::python;
  m.doc() = "The MARIVOLT engine; use the marivolt package, which documents the API.";

  m.def("make_star", &makestar, py::arg("kwargs"));
  m.def("scan", &runscan, py::arg("star").none(false));
  m.def("uncertainty", [](const PyScan& s) { return scanuncertainty(*s.star, s.zams); });

  py::class_<PyStar, std::shared_ptr<PyStar>> star(
      m, "Star", "A star as the engine understood it (read-only).");
  // The star's quantities of the output table, each a read-only property.
  for (const OutputQuantity& q : output_quantities()) {
    if (q.section != OutputSection::star || (q.places & output_place::python) == 0) continue;
    const std::string name(q.python_name.empty() ? q.name : q.python_name);
    const OutputQuantity* quantity = &q;
    star.def_property_readonly(
        name.c_str(),
        [quantity](const PyStar& s) { return fieldobject(quantity->read(OutputRecords{s.star})); },
        q.meaning.data());  // a literal of the table: it ends in a NUL
  }
  star.def_property_readonly(
          "notes", [](const PyStar& s) { return s.notes; },
          "What the engine had to say about the input (the giant fallback).")
      .def(
          "to_dict", [](const PyStar& s) { return stardict(s.star); },
          "The star's fields under the names of `marivolt scan --format json` (\"class\", "
          "\"teff_k\", ...), plus \"chemistry\".")
      .def(
          "keywords", [](const PyStar& s) { return requestkeywords(s.request); },
          "The keyword arguments the star was built from.")
      .def("__repr__", [](const PyStar& s) { return starrepr(s.star); })
      // Stars are values: equal when the engine understood them alike.
      .def(
          "__eq__",
          [](const PyStar& a, py::handle other) -> py::object {
            if (!py::isinstance<PyStar>(other))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(starkey(a).equal(starkey(other.cast<const PyStar&>())));
          },
          py::is_operator())
      .def("__hash__", [](const PyStar& s) { return py::hash(starkey(s)); })
      // A star travels to another process (a Dask worker) as its keywords, built again there.
      // __reduce__ serves every pickle protocol, 0 and 1 too (pybind11's own pickling needs 2).
      // The function named is the package's: a compiled function cannot be pickled by name.
      .def("__reduce__", [](const PyStar& s) {
        return py::make_tuple(py::module_::import("marivolt").attr("_make_star"),
                              py::make_tuple(requestkeywords(s.request)));
      });

  py::class_<PyScan, std::shared_ptr<PyScan>>(m, "ScanResult")
      .def_property_readonly(
          "star", [](const PyScan& s) { return std::const_pointer_cast<PyStar>(s.star); })
      .def_property_readonly("status", [](const PyScan& s) { return scanstatusname(s.result); })
      .def(
          "steps",
          [](const PyScan& s, bool all) {
            return steparrays(shownsteps(s.result), s.star->star, all);
          },
          py::arg("all") = false)
      .def("defined", [](const PyScan& s) { return definedarray(shownsteps(s.result)); })
      .def("zams", [](const PyScan& s) { return zamsdict(s.zams, s.star->star); })
      .def("stop_luminosity_lsun",
           [](const PyScan& s) -> py::object {
             if (s.result.end != ScanEnd::luminosity_limit || s.result.steps.empty())
               return py::none();
             return py::float_(s.result.steps.back().model.luminosity_lsun);
           })
      .def("warnings",
           [](const PyScan& s) {
             py::list out;
             for (const ScanWarning& w : scan_warnings(s.result))
               out.append(py::make_tuple(w.code, w.message));
             return out;
           })
      .def("report", [](const PyScan& s) { return scanreporttext(s.result); })
      .def("svg", [](const PyScan& s) { return scanplotsvg(s.result, s.zams); })
      // Pickled as its star, scanned again where it arrives.
      .def("__reduce__", [](const PyScan& s) {
        return py::make_tuple(py::module_::import("marivolt").attr("_scan_result"),
                              py::make_tuple(std::const_pointer_cast<PyStar>(s.star)));
      });

  m.def(
      "model_at",
      [](const std::shared_ptr<PyStar>& star, py::handle distance) {
        return modelatdistance(*star, distance);
      },
      py::arg("star").none(false), py::arg("distance_ly"));
  m.def(
      "batch",
      [](const py::list& names, const py::list& columns, long firstline, unsigned jobs,
         const std::optional<std::string>& samples, const std::optional<std::string>& seed,
         const std::optional<std::string>& quantiles, bool all,
         const std::vector<std::optional<std::string>>& units,
         const std::vector<std::pair<std::string, std::string>>& map,
         const std::vector<long>& lines) {
        BatchErrorSettings errors;
        std::string problem = batcherrorsettings(samples, seed, quantiles, errors);
        if (!problem.empty()) throw py::value_error(problem.substr(2));  // "samples: ..."
        BatchInput input;
        for (const std::optional<std::string>& u : units) input.units.push_back(u.value_or(""));
        input.map = map;
        input.lines = lines;
        return runbatch(names, columns, firstline, jobs, errors, all, input);
      },
      py::arg("names"), py::arg("columns"), py::arg("firstline"), py::arg("jobs"),
      py::arg("samples") = py::none(), py::arg("seed") = py::none(),
      py::arg("quantiles") = py::none(), py::arg("all") = false,
      py::arg("units") = std::vector<std::optional<std::string>>{},
      py::arg("map") = std::vector<std::pair<std::string, std::string>>{},
      py::arg("lines") = std::vector<long>{});
  m.def("fields_json", [] { return fieldsjsontext(); });
  m.def("field_rules_json", [] { return fieldrulesjson().dump(); });
  // The field table's units for astropy Quantities, and the distance twins' words.
  m.def("quantity_units", [] {
    py::dict units;
    for (const Field& f : fields()) {
      // An error in the unit of the value it is the error of.
      const Field& of = f.error_of.empty() ? f : *find_field(f.error_of[0]);
      if (!of.astropy_unit.empty()) units[py::str(keyword_name(f))] = py::str(of.astropy_unit);
    }
    return units;
  });
  m.def("distance_twin_words", [] {
    py::dict words;
    for (const Field* f : distance_fields())
      if (!f->twin.empty()) words[py::str(f->twin)] = py::str(f->given_as);
    return words;
  });
  m.def("outputs_json", [] { return outputsjsontext(); });
  // The Python properties a section of the output table gives: (property, key, meaning).
  m.def("output_properties", [](const std::string& section) {
    py::list out;
    for (const OutputQuantity& q : output_quantities()) {
      if (output_section_name(q.section) != section || (q.places & output_place::python) == 0)
        continue;
      out.append(py::make_tuple(std::string(q.python_name.empty() ? q.name : q.python_name),
                                std::string(q.json_key.empty() ? q.name : q.json_key),
                                std::string(q.meaning)));
    }
    return out;
  });
  m.def("warning_kinds", [] {
    py::list out;
    for (const ScanWarningKind& k : scan_warning_kinds())
      out.append(py::make_tuple(std::string(k.code), std::string(k.meaning)));
    return out;
  });
  m.attr("__version__") = programversion();
  m.def("read_catalogue", &readcatalogue, py::arg("path"), py::arg("delimiter") = "",
        py::arg("input_format") = "auto", py::arg("table") = 0,
        py::arg("map") = std::vector<std::pair<std::string, std::string>>{});
  m.def("keyword_signature", &keywordsignature);
  // The "did you mean" of the command line and the catalogue columns, for the keywords.
  m.def(
      "nearest_name",
      [](const std::string& word, const std::vector<std::string>& known) {
        return nearestname(word, known);
      },
      py::arg("word"), py::arg("known"));
  m.def("keyword_parameters", &keywordparameters);
  m.def("step_columns", [] {
    const std::vector<std::string_view> names = step_columns();
    return std::vector<std::string>(names.begin(), names.end());
  });
  m.def("all_step_columns", [] {
    const std::vector<std::string_view> names = all_step_columns();
    return std::vector<std::string>(names.begin(), names.end());
  });
  // The computed columns of a catalogue whose columns clash with none of them.
  m.def("batch_columns", [] {
    const BatchLayout layout = batchlayout({"ly", "vmag", "teff"});
    return std::vector<std::string>(layout.columns.begin() + 3, layout.columns.end());
  });
}
