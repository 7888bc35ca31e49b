#include "model/star_model.hpp"
