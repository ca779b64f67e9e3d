// A tile of a lot computed into DOSSIER/tuiles/: N.tif (carte's
// --geotiff values over the tile's window) and N.json (its tally and the
// plan's digest), each written to a temporary beside it and renamed into
// place; N.erreur, with the messages, when it fails.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "batch/lot_plan.h"
#include "session/map_options.h"

namespace liaison {

// Whether tile n of folder is done for the plan of that digest: its
// GeoTIFF there and its tally carrying the digest.
bool tileDone(const std::string& folder, std::size_t n, const std::string& digest);

// The inputs checked against the plan's digests, with the change named on
// err; 0, or status 1.
int checkInputs(const std::string& folder, const LotPlan& plan, const MapOptions& options,
                std::ostream& err);

// A task of tile n that failed before its work: message in N.erreur.
void writeTileFailure(const std::string& folder, std::size_t n, const std::string& message,
                      std::ostream& err);

// Tile n of the plan (below its tiles' count) with options (carte's, read
// from the plan's words), unless it is done; the inputs already checked.
// 0, or carte's status with the reasons on err and in N.erreur.
int computeTile(const std::string& folder, const LotPlan& plan, const MapOptions& options,
                std::size_t n, std::ostream& out, std::ostream& err);

}  // namespace liaison
