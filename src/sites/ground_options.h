// What ties couverture's frame to the earth and gives it ground, as the
// options of points, carte and profil choose it: the DEM's files, the
// sites' coordinates, the origin, the earth radius factor and the
// profile's step.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/output_plan.h"
#include "sites/site_frame.h"
#include "terrain/geometry.h"

namespace liaison {

struct TerrainOptions {
  std::vector<std::string> dems;  // --terrain, files or folders, in order
  SiteCoordinates coordinates = SiteCoordinates::Frame;
  std::string crs;                // --crs, with Crs coordinates
  std::optional<GeoPoint> origin; // --origine
  double k = kStandardK;          // --k
  std::optional<double> profileStepM;  // --pas-profil; by default the DEM's spacing

  bool terrain() const { return !dems.empty(); }
  // Whether the frame is tied to the earth.
  bool earth() const { return origin || coordinates != SiteCoordinates::Frame; }
};

// An elevation model's files as inputs of a run: the file, or every
// file of the folder.
void planReadsDem(OutputPlan& plan, const std::string& path);

// The converter of the sites' coordinates that the options give; nothing,
// with the reason for a usage error, for a CRS that PROJ does not know or
// an origin out of range.
std::optional<SiteFrame> siteFrame(const TerrainOptions& options, std::string& problem);

}  // namespace liaison
