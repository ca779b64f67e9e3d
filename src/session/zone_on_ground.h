// A map's zone against the ground's extent: the default zone cut to it in
// whole cells, and that extent for the message that refuses a zone
// leaving it.
#pragma once

#include <optional>
#include <string>

#include "coverage/grid.h"
#include "terrain/dem.h"
#include "terrain/frame.h"

namespace liaison {

// The part of zone, cut in whole cells of step from its own edges, whose
// cells' centres lie within the DEM's extent: nothing when no cell's
// does; zone itself when every one does.
std::optional<Zone> zoneOnGround(const Dem& dem, const Frame& frame, const CrsTransform& toDem,
                                 const Zone& zone, double step);

// " ; etendue du MNT : x de A a B km, y de C a D km": a box within the
// DEM's extent, its figures rounded inwards to 10 m; nothing when PROJ
// places none of it.
std::optional<std::string> groundExtentText(const Dem& dem, const Frame& frame,
                                            const CrsTransform& toDem);

}  // namespace liaison
