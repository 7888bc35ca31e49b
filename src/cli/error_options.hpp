// The error-bar options of `scan` (the errors of the inputs, the number of draws, the seed and
// the files of the draws), and the draws of one star run on every core: each draw depends on
// its index alone, so the result is the same on any number of threads.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "marivolt/uncertainty.hpp"

namespace marivolt {

struct ErrorOptions {
  std::optional<std::string> ly_error, pc_error, parallax_error, parallax_mas_error, au_error;
  std::optional<std::string> vmag_error, teff_error, samples, seed;
  std::optional<std::string> uncertainty, draws, plotdraws;  // output files
  bool any() const;  // any of the error fields, samples or seed
};

// The options in the group "Errors" (and the files under `outputgroup`).
void defineerroroptions(CLI::App& app, ErrorOptions& o, const std::string& outputgroup);
ErrorRequest errorrequestof(const ErrorOptions& o);
// The option of an error field ("--parallax-mas-error") and its value as typed, if given.
std::optional<std::string> typederror(const ErrorOptions& o, const std::string& field);
// Combinations refused before the star is built, in the options' terms: a distance error
// without its distance (`distanceoption` is the distance given, "--ly"), a teff error with
// neither --teff nor --type, --samples or --seed without an error, a draws file without
// errors. Empty when there is nothing to refuse.
std::string errorcombinationproblem(const ErrorOptions& o, const std::string& distanceoption,
                                    bool hastemperature);

// Every draw of `plan`, in index order, computed on all cores.
std::vector<Draw> drawinparallel(const DrawPlan& plan);

}  // namespace marivolt
