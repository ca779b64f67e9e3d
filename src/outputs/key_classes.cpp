/*
 * Turns a threshold into the entries of a map's key, in drawing order, with bounds as numbers and
 * labels as text. keyClasses takes either three fixed line-of-sight entries or the scale from
 * powerClasses, then appends the out-of-reach entry to whichever it has.
 */
#include "outputs/key_classes.h"

#include <algorithm>

#include "outputs/axis_ticks.h"

namespace liaison {

namespace {

std::vector<KeyClass> powerClasses(double threshold) {
  const auto bound = [&](int steps) { return threshold + steps * kClassWidth; };
  const auto level = [&](int steps) { return drawnNumber(bound(steps)); };
  std::vector<KeyClass> classes;
  // The classes from the threshold + 50 dB down to the threshold - 20 dB,
  // kFirstCoveredClass at the threshold.
  constexpr int kHighest = 5, kLowest = -2;
  for (int k = kHighest; k >= kLowest - 1; --k) {
    const int index = kFirstCoveredClass + std::max(k, kLowest - 1);
    KeyClass c{bound(k), bound(k + 1), kClassColours[static_cast<std::size_t>(index)],
               level(k) + " a " + level(k + 1)};
    // The strongest class is open above: with a threshold of -90 and classes of 10 dB it starts at
    // -40, and the end computed at -30 is dropped.
    if (k == kHighest) {
      c.to.reset();
      c.text = "\u2265 " + level(k);
    }
    // The step below kLowest stands for everything weaker, so its computed start is dropped and
    // only its end remains.
    if (k == kLowest - 1) {
      c.from.reset();
      c.to = bound(kLowest);
      c.text = "< " + level(kLowest);
    }
    classes.push_back(c);
  }
  classes.push_back({std::nullopt, std::nullopt, kClassColours[kUndefinedClass], "indefini"});
  return classes;
}

}  // namespace

std::vector<KeyClass> keyClasses(double threshold, bool visibility, bool reach) {
  std::vector<KeyClass> classes =
      visibility
          ? std::vector<KeyClass>{{std::nullopt, std::nullopt, kClassColours[kSeenClass],
                                   "en vue d'une antenne"},
                                  {std::nullopt, std::nullopt, kClassColours[kHiddenClass],
                                   "masque par le relief"},
                                  {std::nullopt, std::nullopt, kClassColours[kUndefinedClass],
                                   "indefini"}}
          : powerClasses(threshold);
  if (reach) classes.push_back({std::nullopt, std::nullopt, kBeyondReachColour, "hors de portee"});
  return classes;
}

}  // namespace liaison
