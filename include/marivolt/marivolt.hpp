// The MARIVOLT engine: build a star, scan it, find its ZAMS distance, draw its error bars.
#pragma once

#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"
#include "marivolt/uncertainty.hpp"
