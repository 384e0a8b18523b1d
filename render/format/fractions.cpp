// Best rational approximations with a bounded denominator.
#include "render/format/fractions.h"

#include <cmath>
#include <cstdlib>

namespace cf::format {

int32_t GreatestCommonDivisor(int32_t a, int32_t b) {
  if (a == 0 || b == 0) return 0;
  a = std::abs(a);
  b = std::abs(b);
  while (b != 0) {
    const int32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

void BestFraction(double fraction, int32_t maxDenominator, int32_t& denominator, int32_t& numerator) {
  numerator = denominator = 0;
  if (!(fraction > 0.0) || maxDenominator < 1) return;  // NaN too
  if (fraction >= 1.0) fraction = 1.0;
  // The continued fraction's convergents p1/q1 (and the one before,
  // p0/q0) while their denominators stay within the bound; the best
  // approximation is the last convergent or the largest semiconvergent
  // after it.
  int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double x = fraction;
  for (int step = 0; step < 64; ++step) {
    const double whole = std::floor(x);
    if (whole > static_cast<double>(maxDenominator)) break;
    const int64_t a = static_cast<int64_t>(whole);
    const int64_t q2 = q0 + a * q1;
    if (q2 > maxDenominator) break;
    const int64_t p2 = p0 + a * p1;
    p0 = p1;
    q0 = q1;
    p1 = p2;
    q1 = q2;
    const double rest = x - whole;
    if (rest < 1e-12) break;
    x = 1.0 / rest;
  }
  int64_t n = p1, d = q1;
  if (q1 > 0) {
    const int64_t k = (maxDenominator - q0) / q1;
    const int64_t ns = p0 + k * p1, ds = q0 + k * q1;
    if (k > 0 && ds > 0) {
      const double errorLast = std::fabs(fraction - static_cast<double>(p1) / static_cast<double>(q1));
      const double errorSemi = std::fabs(fraction - static_cast<double>(ns) / static_cast<double>(ds));
      if (errorSemi < errorLast || (errorSemi == errorLast && ds < q1)) {
        n = ns;
        d = ds;
      }
    }
  }
  if (n <= 0) return;
  if (n >= d) {
    numerator = denominator = 1;
    return;
  }
  numerator = static_cast<int32_t>(n);
  denominator = static_cast<int32_t>(d);
}

void ApproximateFraction(double fraction, int32_t& denominator, int32_t& numerator) {
  BestFraction(fraction, 9, denominator, numerator);
}

}  // namespace cf::format
