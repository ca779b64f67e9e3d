// couverture lot assembler: every tile checked, then DOSSIER/carte.vrt
// (GDAL's virtual raster over the tiles), with a target a Cloud-Optimized
// GeoTIFF of it, carte's --png of the cells, and carte's summary of the
// tiles' tallies.
#pragma once

#include <iosfwd>
#include <string>

#include "batch/lot_plan.h"
#include "session/map_options.h"

namespace liaison {

// options: carte's, read from the plan's words.  A tile missing or of
// another plan is named with the command that resumes it, and nothing is
// written (status 1).  cog: the Cloud-Optimized GeoTIFF's path, png
// carte's --png of the tiles' values, kml carte's --kml (its title naming
// ANTENNES by the plan's absolute path), each empty when not asked.
int assembleLot(const std::string& folder, const LotPlan& plan, const MapOptions& options,
                const std::string& cog, const std::string& png, const std::string& kml,
                std::ostream& out, std::ostream& err);

// The folder's VRT.
std::string vrtPath(const std::string& folder);

}  // namespace liaison
