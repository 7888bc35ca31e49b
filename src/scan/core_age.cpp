#include "scan/core_age.hpp"
