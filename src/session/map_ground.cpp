#include "session/map_ground.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/format.h"
#include "console/guillemets.h"
#include "session/zone_on_ground.h"
#include "outputs/aeqd_corners.h"
#include "sites/coordinates_text.h"

namespace liaison {

namespace {

// Every antenna's site, or those computed only (numbered as in ANTENNES).
std::vector<NamedPoint> namedSites(const MapInputs& inputs) {
  const std::vector<SiteAntenna>& antennas =
      inputs.regionOfComputed ? inputs.computed() : inputs.antennas;
  std::vector<NamedPoint> named;
  for (std::size_t a = 0; a < antennas.size(); ++a) {
    const std::size_t number =
        inputs.regionOfComputed && inputs.someOff ? inputs.numbers[a] : a + 1;
    named.push_back({"le site de l'antenne " + std::to_string(number),
                     {antennas[a].antenna.position.x, antennas[a].antenna.position.y},
                     &antennas[a].source});
  }
  return named;
}

// The frame is exact only near its centre: the sites and the zone's
// corners within its range.
bool zoneWithinRange(const std::vector<NamedPoint>& named, const Zone& zone, std::ostream& err) {
  std::vector<NamedPoint> reach = named;
  for (const Corner corner : {Corner::NorthWest, Corner::NorthEast, Corner::SouthWest, Corner::SouthEast}) {
    const bool west = corner == Corner::NorthWest || corner == Corner::SouthWest;
    const bool north = corner == Corner::NorthWest || corner == Corner::NorthEast;
    reach.push_back({std::string("le coin ") + cornerName(corner) + " de la zone",
                     {west ? zone.xMin : zone.xMax, north ? zone.yMax : zone.yMin}});
  }
  return withinRange(reach, err);
}

// The ground's map: its antennas and what each pair asks.
int prepareGroundMap(const MapOptions& options, MapInputs& inputs, std::ostream& err) {
  GroundMap& map = inputs.groundMap;
  map.ground = inputs.ground;
  const itm::Parameters* itmRun = options.terrainModel == TerrainModel::Itm ? &options.itm : nullptr;
  map.itm = itmRun;
  for (const SiteAntenna& site : inputs.computed())
    map.antennas.push_back(groundAntenna(site, *inputs.ground, itmRun));
  map.request.choices = options.choices;
  map.request.model = options.terrainModel;
  map.request.profile = options.visibility;
  map.request.sightOnly = options.visibility;
  map.visibility = options.visibility;
  if (options.visibility || options.terrainModel != TerrainModel::None) {
    std::string reason;
    const std::optional<std::size_t> longest =
        longestProfile(*inputs.ground, inputs.computed(), cellCentres(*inputs.grid), reason);
    if (!longest) {
      err << "couverture: --pas-profil : " << reason << '\n';
      return 1;
    }
    map.longestProfile = *longest;
  }
  return 0;
}

// Without --zone, the default zone cut in whole cells to the DEM's
// extent, said on err; the grid made again of it.  Its figures as the
// message gives them, so that the zone typed back draws the same map.
int cutToGround(const MapOptions& options, MapInputs& inputs, const Dem& dem,
                const CrsTransform& toDem, std::ostream& err) {
  const Zone zone = mapZone(options, inputs.antennas);
  const double step = mapStep(options, zone);
  const std::optional<Zone> cut = zoneOnGround(dem, *inputs.earth(), toDem, zone, step);
  if (!cut || (cut->xMin == zone.xMin && cut->xMax == zone.xMax && cut->yMin == zone.yMin &&
               cut->yMax == zone.yMax))
    return 0;
  const auto typed = [](double km) { return format("%.10g", km + 0.0); };
  const std::string zoneText = typed(cut->xMin) + ',' + typed(cut->xMax) + ',' +
                               typed(cut->yMin) + ',' + typed(cut->yMax);
  const std::optional<std::vector<double>> read = commaSeparatedNumbers(zoneText, 4);
  if (!read) return 0;
  const Zone shown{(*read)[0], (*read)[1], (*read)[2], (*read)[3]};
  err << "couverture: la zone par defaut sort du MNT " << guillemets(dem.name())
      << " : coupee a --zone " << zoneText << " --pas " << shortestDouble(step) << " (km)\n";
  inputs.cut = CutZone{shown, step};
  return gridOf(shown, step, inputs, err);
}

// The ground's samples under the box, read (or cut from those kept) as
// loadRegion reads them; a zone that leaves the DEM refused with its
// extent, on err.
std::optional<TerrainRegion> groundRegion(const Dem& dem, const MapInputs& inputs, FrameBox box,
                                          const std::vector<NamedPoint>& named,
                                          const std::shared_ptr<const CrsTransform>& toDem,
                                          const TerrainRegion* samples, std::ostream& err) {
  std::ostringstream said;
  std::optional<TerrainRegion> region =
      loadRegion(dem, *inputs.earth(), box, named, said, nullptr, samples, toDem);
  std::string text = said.str();
  if (!region && toDem && text.find(" : la zone en sort ") != std::string::npos &&
      !text.empty() && text.back() == '\n')
    if (const std::optional<std::string> extent = groundExtentText(dem, *inputs.earth(), *toDem))
      text.insert(text.size() - 1, *extent);
  err << text;
  return region;
}

// Whether the kept ground's region is the one loadRegion would cut for
// box and these sites.
bool sameRegion(const KeptMap& kept, const FrameBox& box, const std::vector<NamedPoint>& named,
                const Frame& earth) {
  if (!kept.regionBox) return false;
  const FrameBox& cut = *kept.regionBox;
  if (!(cut.xMin == box.xMin && cut.xMax == box.xMax && cut.yMin == box.yMin && cut.yMax == box.yMax))
    return false;
  std::vector<FramePoint> points;
  for (const NamedPoint& site : named) points.push_back(site.point);
  const std::vector<bool> outside = kept.ground->dem.outsideEach(earth, points, kept.toDem.get());
  return std::find(outside.begin(), outside.end(), true) == outside.end();
}

}  // namespace

int cutZoneToGround(const MapOptions& options, MapInputs& inputs, std::ostream& err) {
  if (!options.terrain.terrain() || options.zone) return 0;
  std::string problem;
  const std::optional<Dem> dem = Dem::open(options.terrain.dems, problem);
  if (!dem) {
    err << "couverture: " << problem << '\n';
    return 1;
  }
  std::string unused;
  const std::optional<CrsTransform> toDem = dem->transformFrom(*inputs.earth(), unused);
  return toDem ? cutToGround(options, inputs, *dem, *toDem, err) : 0;
}

int readGround(const MapOptions& options, MapInputs& inputs, std::ostream& err, KeptMap* kept) {
  if (!options.terrain.earth()) return 0;
  const std::vector<NamedPoint> named = namedSites(inputs);
  if (!zoneWithinRange(named, inputs.grid->zone, err)) return kUsageStatus;
  if (!options.terrain.terrain()) return 0;
  std::optional<Dem> opened;
  const bool keptGround = kept && kept->ground;
  std::shared_ptr<const CrsTransform> toDem = keptGround ? kept->toDem : nullptr;
  if (!keptGround) {
    std::string problem;
    opened = Dem::open(options.terrain.dems, problem);
    if (!opened) {
      err << "couverture: " << problem << '\n';
      return 1;
    }
  }
  const Dem& dem = keptGround ? kept->ground->dem : *opened;
  if (!toDem) {
    // Without one, the region makes its own and says why it cannot.
    std::string unused;
    if (std::optional<CrsTransform> made = dem.transformFrom(*inputs.earth(), unused))
      toDem = std::make_shared<const CrsTransform>(std::move(*made));
  }
  if (!options.zone && toDem && !inputs.regionOfComputed)
    if (const int status = cutToGround(options, inputs, dem, *toDem, err)) return status;
  // The cells' centres, the last row's and column's of which may pass the
  // zone by half a cell.
  const Zone cells = cellCentres(*inputs.grid);
  std::vector<NamedPoint> box = named;
  box.push_back({"", {cells.xMin, cells.yMin}});
  box.push_back({"", {cells.xMax, cells.yMax}});
  if (keptGround) {
    // The region of the map's box, as carte reads it, from the samples
    // kept; the last map's when its box was the same (a region's samples
    // depend on its box alone, and its figures on each pair alone), the
    // sites on the DEM as loadRegion would require.
    const FrameBox wanted = boxOf(box);
    if (!sameRegion(*kept, wanted, named, *inputs.earth())) {
      std::optional<TerrainRegion> region =
          groundRegion(dem, inputs, wanted, named, toDem, kept->samples, err);
      if (!region) return 1;
      kept->ground->region = std::move(*region);
      kept->regionBox = wanted;
    }
    kept->ground->stepM =
        options.terrain.profileStepM.value_or(kept->ground->region.northSouthSpacingM());
    inputs.ground = kept->ground;
  } else {
    std::optional<TerrainRegion> region =
        groundRegion(dem, inputs, boxOf(box), named, toDem, nullptr, err);
    if (!region) return 1;
    const double stepM = options.terrain.profileStepM.value_or(region->northSouthSpacingM());
    inputs.loaded = Ground{std::move(*opened), std::move(*region), options.terrain.k, stepM};
    inputs.ground = &*inputs.loaded;
  }
  return prepareGroundMap(options, inputs, err);
}

}  // namespace liaison
