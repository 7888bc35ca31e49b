#include "scan/depth_scan.hpp"
