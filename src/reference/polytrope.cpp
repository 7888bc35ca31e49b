#include "reference/polytrope.hpp"

#include <array>
#include <cmath>

namespace marivolt {

namespace {

constexpr std::array<double, 28> kXr = {
    0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6,
    1.8, 2.0, 2.2, 2.4, 2.6, 2.8, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5, 6.0, 6.5,
};
constexpr std::array<double, 28> kTheta = {
    1.0,       0.9983358, 0.9933731, 0.9851998, 0.9739582,  0.959839,   0.9430731,
    0.9239227, 0.902672,  0.879617,  0.8550574, 0.8025918,  0.7474647,  0.691544,
    0.6363094, 0.5828505, 0.531907,  0.4839278, 0.4391363,  0.397589,   0.3592269,
    0.2762629, 0.2092804, 0.1550662, 0.1108148, 0.07427935, 0.04372967, 0.01785659,
};
constexpr std::array<double, 23> kXxr = {
    0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0,     1.2,
    1.4, 1.6, 1.8, 2.0, 2.2, 2.4, 2.6, 2.8, 3.0, 3.5, 3.65375,
};
constexpr std::array<double, 23> kXtheta = {
    1.0,       0.9983346, 0.9933533, 0.9851007, 0.9736505, 0.9591038, 0.941588, 0.9212546,
    0.8982764, 0.8728454, 0.8451696, 0.7839767, 0.7165629, 0.6448497, 0.57072,  0.4959366,
    0.4220768, 0.3504865, 0.2822523, 0.2181918, 0.1588576, 0.0326172, 0.0,
};
constexpr std::array<double, 35> kYxr = {
    0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2,     2.4,
    2.6, 2.8, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 8.0, 8.5, 9.0, 9.5, 9.53581,
};
constexpr std::array<double, 35> kYxtheta = {
    1.0,        0.9983362,  0.9933796,  0.9852324,  0.9740588,  0.9600767,    0.9435471,
    0.9247621,  0.9040325,  0.8816767,  0.8580095,  0.8079341,  0.7559766,    0.7038914,
    0.6529871,  0.6041621,  0.5579738,  0.5147163,  0.4744922,  0.4372729,    0.402945,
    0.328642,   0.2683473,  0.2191654,  0.1786788,  0.1449887,  0.1166389,    0.09252102,
    0.07179022, 0.05379917, 0.03804794, 0.02414698, 0.01178996, 0.0007335955, 0.0,
};

// n = 3 scales the luminosity shells to 6.9001 and the core to 6.9011, slightly outside the
// polytrope's surface and not the same number: both are kept as the model has them.
constexpr Polytrope kPolytropes[] = {
    {3.0, kXr, kTheta, 26, 6.9001, 6.9011, 54.1825, 0.089981978726384, 1.0005e-10, true},
    {1.5, kXxr, kXtheta, 21, 3.65375, 3.65375, 5.99071, 1.3042742122545077, 5.717142857142857e-11,
     false},
    {3.5, kYxr, kYxtheta, 33, 9.53581, 9.53581, 152.884, 0.024444017391446072, 1.334e-10, false},
};
static_assert(kPolytropes[0].shells == kXr.size() - 2 && kPolytropes[1].shells == kXxr.size() - 2 &&
              kPolytropes[2].shells == kYxr.size() - 2);

}  // namespace

const Polytrope& polytropeofcode(int code) {
  return kPolytropes[code == 1 || code == 2 ? code : 0];
}

int structurecode(double index) {
  return index == 1.5 ? 1 : index == 3.5 ? 2 : 0;
}

const Polytrope& polytropeof(double index) {
  return polytropeofcode(structurecode(index));
}

}  // namespace marivolt
