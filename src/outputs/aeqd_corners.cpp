/*
 * Carries each frame corner through the frame's inverse projection, keeping the order given.
 */
#include "outputs/aeqd_corners.h"

namespace liaison {

std::optional<std::array<LonLat, 4>> lonLatCorners(const Frame& frame,
                                                   const std::array<FrameCorner, 4>& corners) {
  std::array<LonLat, 4> result;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<GeoPoint> point = frame.toGeographic({corners[i].x, corners[i].y});
    // One failed corner drops all four, so a partly filled array is never returned.
    if (!point) return std::nullopt;
    result[i] = {point->longitude, point->latitude};
  }
  return result;
}

}  // namespace liaison
