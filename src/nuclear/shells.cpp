#include "nuclear/shells.hpp"
