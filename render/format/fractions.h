// The numerator and denominator a fraction format shows for the fractional
// part of a number.
#pragma once

#include <cstdint>

namespace cf::format {

// The greatest common divisor of two non-negative numbers; 0 when either
// is 0.
int32_t GreatestCommonDivisor(int32_t a, int32_t b);

// The fraction n/d closest to `fraction` (0 <= fraction < 1) with d at most
// `maxDenominator` (a tie goes to the smaller denominator), in lowest terms.
// A fraction closest to 0 gives 0/0 (nothing to show); one closest to 1
// gives 1/1, which the caller carries into the whole part.
void BestFraction(double fraction, int32_t maxDenominator, int32_t& denominator, int32_t& numerator);

// The same with a one-digit denominator: 0.75 gives 3/4, 0.7 gives 5/7, 0.1
// gives 1/9, 0.99 gives 1/1 and 0.05 gives 0/0.
void ApproximateFraction(double fraction, int32_t& denominator, int32_t& numerator);

}  // namespace cf::format
