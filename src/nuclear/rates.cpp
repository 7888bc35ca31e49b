#include "nuclear/rates.hpp"
