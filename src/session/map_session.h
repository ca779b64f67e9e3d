// couverture carte: the coverage map of a site, with its summary.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "coverage/grid.h"
#include "coverage/ground_link.h"
#include "coverage/loss_cache.h"
#include "session/terrain_options.h"
#include "itm/itm.h"
#include "sites/site_frame.h"
#include "outputs/map_writers.h"

namespace liaison {

struct MapOptions {
  std::optional<Zone> zone;    // by default the antennas' box, widened
  std::optional<double> step;  // km; by default the zone's width over 1000
  CellMobile mobile;
  BudgetChoices choices;       // the model and the back-half rule
  double threshold = -100;     // dBm, "covered" at or above it
  std::string svg;             // the map
  std::string png;             // the raster alone, when named
  std::string grid;            // the cells as CSV, when named
  char separator = ',';        // of the CSV; ';' writes decimal commas
  unsigned threads = 1;
  bool progressOnTerminal = false;  // standard error is a terminal
  // The frame tied to the earth, and the ground: heights above it.
  TerrainOptions terrain;
  TerrainModel terrainModel = TerrainModel::None;  // deygout, itm
  itm::Parameters itm;                             // under itm
  bool visibility = false;     // line of sight mapped instead of power
  std::string geotiff;         // the power as a GeoTIFF, when named
  std::string kml;             // the map for a globe, when named, its two PNGs beside it
};

// Status 0; 1 for an input that cannot be read or an output that cannot
// be written (nothing is then written), a site or a zone's corner outside
// the DEM; 2 for a zone or step that gives no grid, a mobile height where
// the model has no value, a site or the zone beyond the frame's range,
// with its reason on err.
int drawMap(const std::string& antennasPath, const MapOptions& options, std::ostream& out,
            std::ostream& err);

// The same map with each output the options name written to memory, the
// bytes its file would hold (the KML's name only naming its pictures);
// nothing, with the reason on err, where drawMap fails.
std::optional<MapBytes> drawMapInMemory(const std::string& antennasPath, const MapOptions& options,
                                        std::ostream& out, std::ostream& err);

// What a server keeps between maps: the ground read once (its region
// replaced by each map's, cut from samples, so that the cells are those
// of carte, which reads that region) and each antenna's figures.
struct KeptMap {
  Ground* ground = nullptr;               // none on the plane
  const TerrainRegion* samples = nullptr;  // of ground's DEM
  // ground's DEM from the frame, made once: PROJ takes milliseconds to
  // make one; for the one thread that draws the maps.
  std::shared_ptr<const CrsTransform> toDem;
  LossCache* figures = nullptr;
  MapRowTaker rows;          // given each row too, when set
  std::optional<Grid> grid;  // the last map's, once drawn
  std::optional<FrameBox> regionBox;  // the box ground's region was last cut for
};

// Without --zone over the ground, the default zone as cut to the DEM's
// extent, and the step of the zone it was cut from.
struct CutZone {
  Zone zone;
  double step = 0;  // km
};

// What a map reads of ANTENNES, its pattern files and the ground, with
// drawMap's messages and statuses: the antennas, status 0, or the status
// drawMap would end with; on the earth, sites is their frame; the zone
// cut to the ground in cut, when it was.
int readMapSites(const std::string& antennasPath, const MapOptions& options,
                 std::vector<SiteAntenna>& antennas, std::optional<SiteFrame>& sites,
                 std::ostream& err, std::optional<Ground>* ground = nullptr,
                 std::optional<CutZone>* cut = nullptr);

// drawMapInMemory of these antennas in place of those of ANTENNES (still
// named in the title), in the frame of sites (readMapSites'), or of its
// preview at coarser times the step, with the summary's counts in tally;
// nothing, once cancel is set, or where drawMap fails.
std::optional<MapBytes> drawSitesInMemory(const std::string& antennasPath,
                                          const std::vector<SiteAntenna>& antennas,
                                          const SiteFrame* sites, const MapOptions& options,
                                          std::uint32_t coarser,
                                          const std::atomic<bool>* cancel, MapTally& tally,
                                          std::ostream& out, std::ostream& err,
                                          KeptMap* kept = nullptr);

}  // namespace liaison
