// The MARIVOLT engine: build a star, scan it, find its ZAMS distance, draw its error bars, and
// the tables of its input fields and output quantities, read a spectral type as catalogues
// write it. Every public header in one.
#pragma once

#include "marivolt/constants.hpp"
#include "marivolt/fields.hpp"
#include "marivolt/outputs.hpp"
#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"
#include "marivolt/star_type.hpp"
#include "marivolt/uncertainty.hpp"
#include "marivolt/version.hpp"
