#include "nuclear/luminosity.hpp"
