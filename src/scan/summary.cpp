#include "scan/summary.hpp"
