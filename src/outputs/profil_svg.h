// The picture of a path's profile: the ground raised by the earth's
// bulge, the direct ray, the first Fresnel zone, the obstacles, the
// budget's figures in the title.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "terrain/deygout.h"
#include "terrain/geometry.h"

namespace liaison {

struct ProfileDrawing {
  PathProfile path;
  double wavelengthM = 0;
  DeygoutEdges edges;
  std::string title;
  std::string subtitle;
};

void writeProfileSvg(std::ostream& out, const ProfileDrawing& drawing);

}  // namespace liaison
