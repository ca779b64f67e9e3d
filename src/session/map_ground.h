// A map's ground: the sites and the zone within the frame's range, and
// over a DEM the region under them read (or cut from the samples a server
// keeps), the default zone cut to the DEM, each antenna prepared.
#pragma once

#include <iosfwd>

#include "session/map_inputs.h"

namespace liaison {

// On the earth, the sites and the zone within the frame's range; over
// the ground, the ground read once, for the zone and the sites, or the
// region cut from kept's samples; a status other than 0, its reason on
// err, when it cannot be had.
int readGround(const MapOptions& options, MapInputs& inputs, std::ostream& err, KeptMap* kept);

// Without --zone over a DEM, the default zone cut to the DEM's extent
// and the grid made again of it, as readGround cuts it, without reading
// the region; a status other than 0, its reason on err.
int cutZoneToGround(const MapOptions& options, MapInputs& inputs, std::ostream& err);

}  // namespace liaison
