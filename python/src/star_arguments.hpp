// The keyword arguments of marivolt.scan / marivolt.star as the engine's star request. Types
// are checked here (a number, a text); meanings by the engine's builders. Every refusal names
// the keyword as the caller wrote it (`cls`, not the engine's `class`).
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

#include "marivolt/star.hpp"

namespace marivolt::python {

// The request from a dict of keyword arguments (None or absent: not given). Raises TypeError
// for a value of the wrong kind and ValueError for an unknown keyword or a number that is not
// finite.
StarRequest starrequestfrom(const pybind11::dict& kwargs);

// Whether `value` is a real number as every numeric keyword takes one: a Python int or float,
// a numpy integer or floating scalar, a Fraction or a Decimal; not a bool or an array.
bool isrealnumber(pybind11::handle value);

// The Python keyword for an engine field: "class" is `cls`; the others are their own names
// ("distance" stands for the five distance keywords, which its message lists).
std::string keywordfor(std::string_view field);

// The keyword arguments that build the request's star again, every keyword present (None for
// a field not given).
pybind11::dict requestkeywords(const StarRequest& request);

// The keywords of marivolt.star and marivolt.scan in the table's order, each with the default
// its signature shows (None where the engine's default applies only without the group's
// other fields): [(keyword, default), ...].
pybind11::list keywordsignature();
// The part of their docstrings that the table writes: the groups' rules, then a numpydoc
// parameter section, one entry per keyword.
std::string keywordparameters();

// The star, or ValueError with the refusal worded for the keywords.
BuiltStar buildstarorraise(const StarRequest& request);

}  // namespace marivolt::python
