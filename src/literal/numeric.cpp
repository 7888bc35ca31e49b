#include "literal/numeric.hpp"

#include <cmath>
#include <limits>

namespace marivolt {

double findbetareference(double fbetanumber) {
  const double epsilon = 1.0 / 30000.0;
  // Starts above every distance, so the nearest sample wins even far outside the model's range.
  double deltabest = std::numeric_limits<double>::infinity();
  double b = 0.0;
  double bbest = 0.0;
  for (int round = 0; round < 30000; ++round) {
    b = b + epsilon;
    const double fbeta = (1.0 - b) / (b * b * b * b);
    const double diff = fbetanumber - fbeta;
    const double delta = std::sqrt(diff * diff);
    if (delta < deltabest) {
      deltabest = delta;
      bbest = b;
    }
  }
  // Only a target beyond about 1.3e154 in magnitude makes every squared distance overflow (a
  // NaN target fails every comparison); the nearest sample is then the first one for a positive
  // target and the last one otherwise, instead of no sample at all.
  if (!(deltabest < std::numeric_limits<double>::infinity())) {
    bbest = fbetanumber > 0 ? epsilon : b;
  }
  return bbest;
}

double nthpowerreference(double x, int n) {
  double v = 1.0;
  const int count = n < 0 ? -n : n;
  for (int i = 0; i < count; ++i) v = v * x;
  return n < 0 ? 1.0 / v : v;
}

double nthrootreference(double xx, int nn) {
  const double epsilon = 0.00000001;
  double sign = 1.0;
  double xu = xx;
  if (xx < 0) {
    sign = -1.0;
    xu = -xx;
  }
  double lower = 0.0;
  double upper = xu < 1.0 ? 1.0 : 1.5 * std::sqrt(xu);
  double midpnt = 0.0;
  int doitagain = 1;
  for (int i = 0; i < 1000 && doitagain == 1; ++i) {
    midpnt = (upper - lower) / 2.0 + lower;
    double testval = 1.0;
    for (int m = 0; m < nn; ++m) testval = testval * midpnt;
    const double diff = testval - xu;
    doitagain = std::fabs(diff) <= epsilon ? 0 : 1;
    if (diff < 0) lower = midpnt;
    if (diff > 0) upper = midpnt;
  }
  return sign * midpnt;
}

double cuberootreference(double v) {
  double sign = 1.0;
  if (v < 0) {
    sign = -1.0;
    v = -v;
  }
  const double zout = nthrootreference(v, 3) * sign;
  return zout;
}

}  // namespace marivolt
