// Fractions for fraction formats: the greatest common divisor and the best
// approximation with a bounded denominator, carried to 1/1 when it rounds up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/format/fractions.h"

namespace cf::format {
namespace {

// Checks the divisor, which is 0 as soon as one argument is 0, and the fraction search, which
// answers through two output arguments, denominator first. A result of 0/0 means that no fraction
// is left to show.
TEST(Fractions, GreatestCommonDivisor) {
  EXPECT_EQ(GreatestCommonDivisor(12, 18), 6);
  EXPECT_EQ(GreatestCommonDivisor(18, 12), 6);
  EXPECT_EQ(GreatestCommonDivisor(7, 7), 7);
  EXPECT_EQ(GreatestCommonDivisor(7, 5), 1);
  EXPECT_EQ(GreatestCommonDivisor(0, 5), 0);
  EXPECT_EQ(GreatestCommonDivisor(5, 0), 0);
  EXPECT_EQ(GreatestCommonDivisor(2147483647, 2147483646), 1);
}

TEST(Fractions, OneDigitDenominators) {
  struct Case {
    double fraction;
    int32_t numerator, denominator;
  };
  // The nearest candidate wins, and 0 and 1 compete too: 0.05 is closer to 0 than to 1/9 (0.111),
  // and 0.95 is closer to 1 than to 8/9 (0.889).
  const Case cases[] = {
      {0.75, 3, 4}, {0.5, 1, 2},   {0.333, 1, 3}, {0.7, 5, 7},  {0.1, 1, 9}, {0.125, 1, 8}, {0.111, 1, 9},
      {0.99, 1, 1}, {0.05, 0, 0},  {0.0, 0, 0},   {0.95, 1, 1}, {0.9, 8, 9}, {0.42, 3, 7},  {0.999999, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    // -1 is never an expected result, so an output left unwritten fails.
    int32_t numerator = -1, denominator = -1;
    ApproximateFraction(c.fraction, denominator, numerator);
    EXPECT_EQ(numerator, c.numerator);
    EXPECT_EQ(denominator, c.denominator);
  }
}

TEST(Fractions, WiderDenominatorsAndBadInput) {
  const double pi = 3.14159265358979 - 3;
  int32_t n = 0, d = 0;
  BestFraction(pi, 99, d, n);
  // Packs both results into one comparison: 14/99 becomes 14099.
  EXPECT_EQ(n * 1000 + d, 14 * 1000 + 99);
  BestFraction(pi, 999, d, n);
  EXPECT_EQ(n * 1000 + d, 16 * 1000 + 113);
  BestFraction(0.01, 99, d, n);
  EXPECT_EQ(n * 1000 + d, 1 * 1000 + 99);
  BestFraction(0.25, 999999999, d, n);
  EXPECT_EQ(n * 1000 + d, 1 * 1000 + 4);
  BestFraction(1.0 / 3.0, 999999999, d, n);
  EXPECT_EQ(n * 1000 + d, 1 * 1000 + 3);
  // n and d still hold 1/3 here, so the zeros prove that they are written.
  for (double bad : {-0.5, std::numeric_limits<double>::quiet_NaN(), 1e-300}) {
    BestFraction(bad, 99, d, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(d, 0);
  }
}

}  // namespace
}  // namespace cf::format
