// The classes of a power map's key as values: each one's bounds, colour
// and text, as carte's key lists them from the top, for a program that
// draws its own key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "coverage/classes.h"

namespace liaison {

struct KeyClass {
  std::optional<double> from, to;  // dBm, [from, to); none beyond the ends and for undefined
  Rgb colour;
  std::string text;  // as the key writes it, "≥" and "<" as characters
};

// Strongest first, then undefined; of a line-of-sight map (visibility):
// seen, hidden, undefined, without bounds.  With a reach, "hors de portee"
// last, without bounds.
std::vector<KeyClass> keyClasses(double threshold, bool visibility = false, bool reach = false);

}  // namespace liaison
