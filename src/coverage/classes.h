// The colour classes of a coverage map: 10 dB wide, counted from the
// threshold of "covered", shared by the raster and its key.
#pragma once

#include <array>
#include <cstdint>

namespace liaison {

inline constexpr double kClassWidth = 10;  // dB

// Index 0: undefined; 1 to 3: below the threshold, the lowest first;
// 4 to 9: at or above it, from [threshold, threshold + 10) up to
// threshold + 50 and above.
inline constexpr int kUndefinedClass = 0;
inline constexpr int kFirstCoveredClass = 4;
inline constexpr int kClassCount = 10;

struct Rgb {
  std::uint8_t r, g, b;
};

// Greys below the threshold, so that coverage stands out; covered classes
// from a perceptually even sequential scale (viridis, light = weak); the
// undefined class a dark red that no class near it resembles.
inline constexpr std::array<Rgb, kClassCount> kClassColours = {{
    {0x7f, 0x00, 0x1f},  // undefined
    {0xf4, 0xf4, 0xf4},  // below threshold - 20
    {0xe0, 0xe0, 0xe0},  // [threshold - 20, threshold - 10)
    {0xc8, 0xc8, 0xc8},  // [threshold - 10, threshold)
    {0xfd, 0xe7, 0x25},
    {0x7a, 0xd1, 0x51},
    {0x22, 0xa8, 0x84},
    {0x2a, 0x78, 0x8e},
    {0x41, 0x44, 0x87},
    {0x44, 0x01, 0x54},  // threshold + 50 and above
}};

// The cells that no antenna reaches (--portee), where nothing was
// computed: a pale blue apart from the greys below the threshold and the
// undefined red.  Past the power scale, so that a map without a reach
// keeps its palette of kClassCount entries.
inline constexpr int kBeyondReachClass = kClassCount;
inline constexpr Rgb kBeyondReachColour = {0xd2, 0xe3, 0xf3};

// The colour of any class, that beyond reach included.
inline Rgb classColour(int index) {
  return index == kBeyondReachClass ? kBeyondReachColour
                                    : kClassColours[static_cast<std::size_t>(index)];
}

// Whether a class is at or above the threshold (seen, on a line-of-sight
// map); a cell beyond reach is not.
inline bool coveredClass(int index) {
  return index >= kFirstCoveredClass && index < kClassCount;
}

// The class of a power (NaN: undefined).
inline int powerClass(float power, double threshold) {
  if (!(power == power)) return kUndefinedClass;
  const double above = double{power} - threshold;
  if (above < -2 * kClassWidth) return 1;
  if (above < -kClassWidth) return 2;
  if (above < 0) return 3;
  const int step = above >= 5 * kClassWidth ? 5 : static_cast<int>(above / kClassWidth);
  return kFirstCoveredClass + step;
}

// The classes a line-of-sight map draws: seen in a green of the power
// scale, hidden in a grey, undefined as on every map.
inline constexpr int kSeenClass = 6;
inline constexpr int kHiddenClass = 2;

// A cell's class: of its power, or under visibility seen, hidden or
// undefined (antenna 0: no profile was read).
inline int cellClass(float power, bool defined, double threshold, bool visibility) {
  if (!visibility) return powerClass(power, threshold);
  return !defined ? kUndefinedClass : power > 0 ? kSeenClass : kHiddenClass;
}


}  // namespace liaison
