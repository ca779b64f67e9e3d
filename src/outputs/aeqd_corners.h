// The corners of a map's frame in longitude and latitude, for a globe.
#pragma once

#include <array>
#include <optional>

#include "outputs/kml.h"
#include "terrain/frame.h"

namespace liaison {

// Frame points (km) in degrees; nothing when PROJ cannot apply the
// frame's inverse to one of them.
std::optional<std::array<LonLat, 4>> lonLatCorners(const Frame& frame,
                                                   const std::array<FrameCorner, 4>& corners);

}  // namespace liaison
