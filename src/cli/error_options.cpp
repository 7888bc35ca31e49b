#include "cli/error_options.hpp"

#include <tbb/parallel_for.h>

#include <charconv>

#include "io/strict_number.hpp"

namespace marivolt {

namespace {

struct ErrorField {
  const char* field;
  const char* option;
  const char* distance;  // the distance option it goes with, or nullptr
  std::optional<std::string> ErrorOptions::*text;
};

constexpr ErrorField kFields[] = {
    {"ly_error", "--ly-error", "--ly", &ErrorOptions::ly_error},
    {"pc_error", "--pc-error", "--pc", &ErrorOptions::pc_error},
    {"parallax_error", "--parallax-error", "--parallax", &ErrorOptions::parallax_error},
    {"parallax_mas_error", "--parallax-mas-error", "--parallax-mas",
     &ErrorOptions::parallax_mas_error},
    {"au_error", "--au-error", "--au", &ErrorOptions::au_error},
    {"vmag_error", "--vmag-error", nullptr, &ErrorOptions::vmag_error},
    {"teff_error", "--teff-error", nullptr, &ErrorOptions::teff_error},
    {"samples", "--samples", nullptr, &ErrorOptions::samples},
    {"seed", "--seed", nullptr, &ErrorOptions::seed},
};

CLI::Validator numbervalidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::string_view problem = strictnumberproblem(text);
        if (problem.empty()) return {};
        return text + " " + std::string(problem);
      },
      "");
}

std::optional<double> valueof(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parsestrictnumber(*text);
}

}  // namespace

bool ErrorOptions::any() const {
  for (const ErrorField& f : kFields)
    if (this->*f.text) return true;
  return false;
}

void defineerroroptions(CLI::App& app, ErrorOptions& o, const std::string& outputgroup) {
  const char* group = "Errors (one sigma; each draw of the inputs is modelled)";
  struct Help {
    const char* unit;
    const char* help;
  };
  const Help helps[] = {
      {"LY", "error of --ly, light-years"},
      {"PC", "error of --pc, parsecs"},
      {"ARCSEC", "error of --parallax, arc-seconds"},
      {"MAS", "error of --parallax-mas, milli-arc-seconds"},
      {"AU", "error of --au, astronomical units"},
      {"M", "error of --vmag, magnitudes"},
      {"K", "error of the temperature (--teff, or the one --type gives), kelvin"},
      {"N", "number of draws, 10 to 1000000 (default 1000)"},
      {"S", "seed of the draws, a whole number 0 to 2^53 (default 1)"},
  };
  for (std::size_t i = 0; i < std::size(kFields); ++i)
    app.add_option(kFields[i].option, o.*kFields[i].text, helps[i].help)
        ->type_name(helps[i].unit)
        ->check(numbervalidator())
        ->group(group);
  app.add_option("--uncertainty", o.uncertainty,
                 "also write the error bars as CSV, one row per quantity (- for stdout)")
      ->type_name("FILE")
      ->group(outputgroup);
  app.add_option("--draws", o.draws, "also write every draw as CSV (- for stdout)")
      ->type_name("FILE")
      ->group(outputgroup);
}

ErrorRequest errorrequestof(const ErrorOptions& o) {
  ErrorRequest r;
  r.ly_error = valueof(o.ly_error);
  r.pc_error = valueof(o.pc_error);
  r.parallax_error = valueof(o.parallax_error);
  r.parallax_mas_error = valueof(o.parallax_mas_error);
  r.au_error = valueof(o.au_error);
  r.vmag_error = valueof(o.vmag_error);
  r.teff_error = valueof(o.teff_error);
  r.samples = valueof(o.samples);
  r.seed = valueof(o.seed);
  return r;
}

std::optional<std::string> typederror(const ErrorOptions& o, const std::string& field) {
  for (const ErrorField& f : kFields)
    if (field == f.field) return o.*f.text;
  return std::nullopt;
}

std::string errorcombinationproblem(const ErrorOptions& o, const std::string& distanceoption,
                                    bool hastemperature) {
  bool anyerror = false;
  for (const ErrorField& f : kFields) {
    if (!f.distance && f.text != &ErrorOptions::vmag_error && f.text != &ErrorOptions::teff_error)
      continue;
    if (!(o.*f.text)) continue;
    anyerror = true;
    if (f.distance && distanceoption != f.distance)
      return std::string(f.option) + " " + *(o.*f.text) + ": goes with " + f.distance +
             ", but the distance is given with " + distanceoption;
    if (f.text == &ErrorOptions::teff_error && !hastemperature)
      return std::string(f.option) + " " + *(o.*f.text) + ": needs --teff or --type";
  }
  // A seed typed as a whole number above 2^53 would round to one inside the range as a double.
  if (o.seed) {
    const std::string& text = *o.seed;
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    unsigned long long seed = 0;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), seed);
    if ((ec == std::errc::result_out_of_range ||
         (ec == std::errc{} && end == text.data() + text.size() && seed > kMaxSeed)) &&
        begin != text.data() + text.size())
      return "--seed: " + text + " is not a whole number from 0 to 9007199254740992";
  }
  if (!anyerror) {
    if (o.samples) return "--samples " + *o.samples + ": needs an error (--vmag-error, ...)";
    if (o.seed) return "--seed " + *o.seed + ": needs an error (--vmag-error, ...)";
    if (o.uncertainty)
      return "--uncertainty " + *o.uncertainty + ": needs an error (--vmag-error, ...)";
    if (o.draws) return "--draws " + *o.draws + ": needs an error (--vmag-error, ...)";
    if (o.plotdraws) return "--plot-draws " + *o.plotdraws + ": needs an error (--vmag-error, ...)";
  }
  return {};
}

std::vector<Draw> drawinparallel(const DrawPlan& plan) {
  const int n = plan.plan().settings.samples;
  std::vector<Draw> draws(static_cast<std::size_t>(n));
  tbb::parallel_for(tbb::blocked_range<int>(0, n, 16), [&](const tbb::blocked_range<int>& r) {
    for (int i = r.begin(); i != r.end(); ++i) draws[static_cast<std::size_t>(i)] = plan.draw(i);
  });
  return draws;
}

}  // namespace marivolt
