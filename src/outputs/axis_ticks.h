// The step between the ticks of a drawn axis, for the maps and profiles,
// and the text of a number drawn on an axis or a key.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>

#include "console/format.h"

namespace liaison {

// 1, 2 or 5 times a power of ten, giving some five to ten ticks.
inline double tickStep(double span) {
  const double rough = span / 7;
  const double decade = std::pow(10, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0})
    if (factor * decade >= rough) return factor * decade;
  return 10 * decade;
}

// "%g", with -0 (a tick or a class edge that rounding leaves at minus
// zero) drawn as "0".
inline std::string drawnNumber(double value) { return format("%g", value == 0 ? 0.0 : value); }

}  // namespace liaison
