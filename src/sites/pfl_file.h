// A terrain profile in the ITM tools' format: "np, xi, z0 ... z_np", the
// number of intervals, their length in metres and the np + 1 heights in
// metres, separated by commas, blanks or line ends.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace liaison {

struct PflProfile {
  std::vector<double> heights;  // m, from the transmitter
  std::size_t intervals = 0;
  double spacing = 0;           // m
};

// The profile of a text, or nothing with "couverture: NAME:LINE: ..." on
// err: numbers that are not finite, an empty value between two commas,
// fewer than 2 or more than 10^7 intervals, too few or too many heights.
std::optional<PflProfile> parseProfile(std::string_view text, const std::string& name,
                                       std::ostream& err);

// The profile of a file (at most 256 MiB), as parseProfile reads it.
std::optional<PflProfile> readProfile(const std::string& path, std::ostream& err);

}  // namespace liaison
