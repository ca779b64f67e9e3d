// The coordinates typed in couverture's options: --mobile X,Y,Z and
// --origine LAT,LON, numbers as liaison reads figures (the decimal point;
// the comma separates them).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "terrain/frame.h"

namespace liaison {

// count numbers separated by commas, each the whole field between them,
// every one finite; nothing otherwise (an empty field, a missing or extra
// one, a word that is not a number, an overflow to infinity).
std::optional<std::vector<double>> commaSeparatedNumbers(std::string_view text, std::size_t count);

// --mobile X,Y,Z: x and y in the sites' coordinates (frame km, or those of
// --geo or --crs), z in km above the ground or the plane.
struct TypedMobile {
  double x = 0, y = 0, z = 0;
};
std::optional<TypedMobile> readMobileOption(std::string_view text);

// --origine LAT,LON in decimal degrees, north and east positive; their
// ranges are Frame::centredOn's to check, with its message.
std::optional<GeoPoint> readOriginOption(std::string_view text);

}  // namespace liaison
