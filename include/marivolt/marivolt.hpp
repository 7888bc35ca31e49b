// The MARIVOLT engine: build a star, scan it, find its ZAMS distance.
#pragma once

#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"
