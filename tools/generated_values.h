// Values that depend only on a seed, the same on every system: exact
// arithmetic on the Mersenne twister's 32-bit words (the library's
// distributions may differ from one library to another).  For budget_bits
// and math_bits, whose outputs two builds compare.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>

namespace liaison {

// A value in [low, high) from one 32-bit word, in double; the width
// high - low is taken in the bounds' own type.
template <typename Real>
double generatedValue(std::mt19937& random, Real low, Real high) {
  return low + (high - low) * (static_cast<double>(random()) / 4294967296.0);
}

// A value's bits, for printing it exactly.
template <typename Unsigned, typename Real>
Unsigned bitsOf(Real value) {
  static_assert(sizeof(Unsigned) == sizeof(Real));
  Unsigned bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace liaison
