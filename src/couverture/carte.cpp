#include "couverture/carte.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <sstream>
#include <vector>

#include "console/command_line.h"
#include "console/format.h"
#include "coverage/map_run.h"
#include "couverture/itm_options.h"
#include "couverture/carte_zone.h"
#include "couverture/map_files.h"
#include "couverture/points.h"
#include "couverture/progress.h"
#include "outputs/aeqd_corners.h"
#include "outputs/map_writers.h"
#include "platform/output_plan.h"
#include "sites/coordinates_text.h"
#include "sites/message_text.h"
#include "sites/validity.h"

namespace liaison {

namespace {

constexpr std::size_t kMostAntennas = 65535;  // a cell's best antenna is kept in 16 bits

// What the summary says of the ground, when there is one.
struct GroundSummary {
  bool shown = false;
  bool visibility = false;
  std::string model;             // "itm" when it counts
  std::string parameters;        // the ITM line, under itm
  const UndefinedPaths* paths = nullptr;  // the pairs without a value, by antenna
  // The number of each antenna the run computed, from 1 (those switched
  // on); none when every antenna is on.
  const std::vector<std::uint16_t>* numbers = nullptr;
};

// An antenna's number from 1, of its index in the run.
std::size_t numberOf(const GroundSummary& ground, std::size_t a) {
  return ground.numbers ? (*ground.numbers)[a] : a + 1;
}

// Under the undefined cells, the pairs without a value by antenna and
// reason, and the cells that took another antenna's value: nothing when
// every pair has one.
void writeUndefinedPairs(std::ostream& out, const UndefinedPaths& paths,
                         const GroundSummary& ground) {
  const std::vector<UndefinedCounts>& byAntenna = paths.byAntenna();
  for (std::size_t a = 0; a < byAntenna.size(); ++a)
    for (std::size_t reason = 0; reason <= UndefinedCounts::kReasons; ++reason) {
      const std::uint64_t n =
          reason == 0 ? byAntenna[a].voids : byAntenna[a].itmReasons[reason - 1];
      if (n > 0)
        out << "  antenne " << numberOf(ground, a) << " : " << counted(n, "trajet", "trajets")
            << " sans valeur (" << undefinedReason(reason) << ")\n";
    }
  if (paths.servedWithout() > 0)
    out << "  " << counted(paths.servedWithout(), "cellule", "cellules")
        << " au meilleur serveur choisi sans "
        << (paths.all().total() == 1 ? "ce trajet" : "ces trajets") << '\n';
}

// The cells each antenna serves, or that it is switched off.
void writeByAntenna(std::ostream& out, const MapTally& tally,
                    const std::vector<SiteAntenna>& antennas,
                    const std::function<std::string(std::uint64_t)>& share) {
  for (std::size_t a = 0; a < tally.coveredBy.size(); ++a)
    out << "  antenne " << a + 1 << " : "
        << (a < antennas.size() && antennas[a].off ? std::string(kSwitchedOff)
                                                   : share(tally.coveredBy[a]))
        << '\n';
}

void writeSummary(std::ostream& out, const Grid& grid, const MapTally& tally, double threshold,
                  const GroundSummary& ground, const std::vector<SiteAntenna>& antennas) {
  const double cellArea = grid.step * grid.step;
  auto share = [&](std::uint64_t n) {
    // No cell has no area, even where a cell's own is beyond a double.
    const double area = n == 0 ? 0 : static_cast<double>(n) * cellArea;
    return counted(n, "cellule", "cellules") +
           format(" (%.2f %%), ", 100.0 * static_cast<double>(n) / static_cast<double>(tally.cells)) +
           (std::isfinite(area) ? format("%.2f km2", area) : std::string("surface indefinie"));
  };
  out << format("Grille : %u x %u cellules de %g km (", grid.width, grid.height, grid.step)
      << counted(tally.cells, "cellule", "cellules") << ")\n";
  out << "Cellules indefinies : " << tally.undefined;
  if (ground.shown) {
    out << " (dont " << tally.voidCells << " sur un vide du modele de terrain";
    if (!ground.model.empty())
      out << ", " << tally.modelCells << " sans valeur du modele " << ground.model;
    out << ')';
  }
  out << '\n';
  if (ground.paths) writeUndefinedPairs(out, *ground.paths, ground);
  if (!ground.parameters.empty()) out << ground.parameters << '\n';
  if (ground.visibility) {
    out << "Visibilite : " << share(tally.covered) << " en vue d'au moins une antenne\n";
    writeByAntenna(out, tally, antennas, share);
    return;
  }
  if (tally.undefined == tally.cells)
    out << "Puissance : indefinie dans toutes les cellules\n";
  else
    out << format("Puissance : de %.2f a %.2f dBm\n", double{tally.lowest}, double{tally.highest});
  out << "Seuil " << format("%g", threshold) << " dBm : " << share(tally.covered) << '\n';
  writeByAntenna(out, tally, antennas, share);
}

// The box of the cells' centres.
Zone cellCentres(const Grid& grid) {
  return {double{grid.x.front()}, double{grid.x.back()}, double{grid.y(grid.height - 1)},
          double{grid.y(0)}};
}

// What a map reads before its work; held in place, the ground's map
// pointing into it.
struct MapInputs {
  std::optional<SiteFrame> sites;  // in the earth's coordinates
  const SiteFrame* givenSites = nullptr;  // of sites already read, in their place
  std::vector<SiteAntenna> antennas;  // every one, switched off or not
  // With some switched off, those switched on, which the run computes,
  // and the number of each from 1; without, the run computes antennas.
  bool someOff = false;
  std::vector<SiteAntenna> working;
  std::vector<std::uint16_t> numbers;
  std::optional<Grid> grid;
  std::optional<Ground> loaded;   // read for this map
  std::uint32_t coarser = 1;      // the preview's
  std::optional<CutZone> cut;     // the default zone cut to the ground
  Ground* ground = nullptr;       // loaded, or the given ground
  GroundMap groundMap;
  const Frame* earth() const {
    return sites ? sites->frame() : givenSites ? givenSites->frame() : nullptr;
  }
  const std::vector<SiteAntenna>& computed() const { return someOff ? working : antennas; }
  // Those switched on set apart when some are off.
  void setWorking() {
    working.clear();
    numbers.clear();
    someOff = std::any_of(antennas.begin(), antennas.end(),
                          [](const SiteAntenna& site) { return site.off; });
    if (!someOff) return;
    for (std::size_t a = 0; a < antennas.size(); ++a)
      if (!antennas[a].off) {
        working.push_back(antennas[a]);
        numbers.push_back(static_cast<std::uint16_t>(a + 1));
      }
  }
};

// A model without a value at the mobile's height would leave every cell
// undefined.
bool mobileHeightValid(const MapOptions& options, std::ostream& err) {
  std::optional<std::string> problem =
      heightWithoutValue(options.choices.model, Parameter::MobileHeight,
                         double{options.mobile.z} * 1000);
  const HeightDomain* heights = terrainHeights(options.terrainModel);
  if (!problem && heights)
    problem = outsideDomain(*heights, "du mobile", double{options.mobile.z} * 1000);
  if (problem)
    err << "couverture: --z : " << *problem << " ; --z est en km (0.0015 pour 1.5 m)\n";
  return !problem;
}

// What a map of sites already read is asked besides its options.
struct GivenSites {
  const std::vector<SiteAntenna>* antennas = nullptr;  // none: ANTENNES read
  const SiteFrame* sites = nullptr;  // their frame, fixed when ANTENNES was read
  std::uint32_t coarser = 1;
  const std::atomic<bool>* cancel = nullptr;
  MapTally* tally = nullptr;  // the summary's counts, when asked
  KeptMap* kept = nullptr;    // the ground and the figures kept between maps
};

// The grid of a zone and step, or a preview coarser times its step; a
// status other than 0 when it gives none.
int gridOf(const Zone& zone, double step, MapInputs& inputs, std::ostream& err) {
  std::string reason;
  inputs.grid = makeGrid(zone, step, reason);
  if (inputs.grid && inputs.coarser > 1) {
    MapRequest preview;
    preview.grid = *inputs.grid;
    preview.coarser = inputs.coarser;
    inputs.grid = mapGrid(preview, reason);
  }
  if (!inputs.grid) {
    err << "couverture: " << reason << '\n';
    return kUsageStatus;
  }
  return 0;
}

// The zone the options give, by default the antennas' box widened.
Zone mapZone(const MapOptions& options, const MapInputs& inputs) {
  return options.zone.value_or(defaultZone(inputs.antennas));
}

// The step the options give, by default the zone's width over 1000.
double mapStep(const MapOptions& options, const Zone& zone) {
  return options.step.value_or((zone.xMax - zone.xMin) / 1000);
}

// The grid of the options' zone and step, or a preview coarser times its
// step; a status other than 0 when it gives none.
int makeMapGrid(const MapOptions& options, MapInputs& inputs, std::uint32_t coarser,
                std::ostream& err) {
  inputs.coarser = coarser;
  const Zone zone = mapZone(options, inputs);
  return gridOf(zone, mapStep(options, zone), inputs, err);
}

// The antennas and the grid; a status other than 0 when they cannot be had.
int readSites(const std::string& antennasPath, const MapOptions& options, MapInputs& inputs,
              std::ostream& err, const GivenSites& given = {}) {
  std::string reason;
  if (given.antennas) {
    inputs.antennas = *given.antennas;
    inputs.setWorking();
    inputs.givenSites = given.sites;
    return makeMapGrid(options, inputs, given.coarser, err);
  }
  // Sites in the earth's coordinates are converted line by line.
  if (options.terrain.earth()) {
    inputs.sites = siteFrame(options.terrain, reason);
    if (!inputs.sites) {
      err << "couverture: " << reason << '\n';
      return kUsageStatus;
    }
  }
  std::optional<std::vector<SiteAntenna>> antennas =
      readAntennas(antennasPath, err, options.choices.model, inputs.sites ? &*inputs.sites : nullptr,
                   terrainHeights(options.terrainModel));
  if (!antennas) return 1;
  if (antennas->size() > kMostAntennas) {
    err << "couverture: " << antennasPath << ": " << kMostAntennas << " antennes au plus\n";
    return 1;
  }
  inputs.antennas = std::move(*antennas);
  inputs.setWorking();
  return makeMapGrid(options, inputs, given.coarser, err);
}

std::vector<NamedPoint> namedSites(const std::vector<SiteAntenna>& antennas) {
  std::vector<NamedPoint> named;
  for (std::size_t a = 0; a < antennas.size(); ++a)
    named.push_back({"le site de l'antenne " + std::to_string(a + 1),
                     {antennas[a].antenna.position.x, antennas[a].antenna.position.y},
                     &antennas[a].source});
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
  const Zone zone = mapZone(options, inputs);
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
  err << "couverture: la zone par defaut sort du MNT « " << dem.name()
      << " » : coupee a --zone " << zoneText << " --pas " << shortestDouble(step) << " (km)\n";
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

// On the earth, the sites and the zone within the frame's range; over
// the ground, the ground read once, for the zone and the sites.
int readGround(const MapOptions& options, MapInputs& inputs, std::ostream& err,
               KeptMap* kept = nullptr) {
  if (!options.terrain.earth()) return 0;
  const std::vector<NamedPoint> named = namedSites(inputs.antennas);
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
  if (!options.zone && toDem)
    if (const int status = cutToGround(options, inputs, dem, *toDem, err)) return status;
  // The cells' centres, the last row's and column's of which may pass the
  // zone by half a cell.
  const Zone cells = cellCentres(*inputs.grid);
  std::vector<NamedPoint> box = named;
  box.push_back({"", {cells.xMin, cells.yMin}});
  box.push_back({"", {cells.xMax, cells.yMax}});
  if (keptGround) {
    // The region of the map's box, as carte reads it, from the samples
    // kept; the last map's when its box was the same (a region depends on
    // its box alone), the sites on the DEM as loadRegion would require.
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

// No output over an input or another output.
bool outputsApart(const std::string& antennasPath, const MapOptions& options,
                  const MapInputs& inputs, std::ostream& err) {
  OutputPlan plan;
  plan.reads(antennasPath);
  for (const SiteAntenna& site : inputs.antennas) plan.reads(site.patternFile);
  for (const std::string& dem : options.terrain.dems) planReadsDem(plan, dem);
  plan.writes(options.svg, "-o");
  if (!options.png.empty()) plan.writes(options.png, "--png");
  if (!options.grid.empty()) plan.writes(options.grid, "--grille");
  if (!options.geotiff.empty()) plan.writes(options.geotiff, "--geotiff");
  if (!options.kml.empty()) {
    const KmlCompanions companions = kmlCompanions(options.kml);
    plan.writes(options.kml, "--kml");
    plan.writes(companions.map, "--kml");
    plan.writes(companions.key, "--kml");
  }
  if (const std::optional<std::string> clash = plan.clash()) {
    err << "couverture: " << *clash << '\n';
    return false;
  }
  return true;
}

// Every ITM parameter on one line, for the summary; on two, split at the
// comma nearest the middle, for the subtitle.
std::string itmSubtitle(const std::string& line) {
  std::size_t split = line.find(", ", line.size() / 2);
  if (split == std::string::npos) split = line.size();
  std::string text = "\n" + line.substr(0, split);
  if (split < line.size()) text += "\n" + line.substr(split + 2);
  return text;
}

MapText mapText(const std::string& antennasPath, const MapOptions& options,
                const MapInputs& inputs) {
  MapText text;
  const Frame* const earth = inputs.earth();
  const Grid& grid = *inputs.grid;
  if (earth) text.earth = MapOnEarth{earth->origin(), lonLatCorners(*earth, overlayCorners(grid))};
  text.title = (options.visibility ? "Visibilite : " : "Couverture : ") + antennasPath;
  if (!defaultChoices(options.choices, options.terrainModel))
    text.title += " (" + choicesText(options.choices, options.terrainModel) + ")";
  const std::string step = format("%g", grid.step);
  text.subtitle = format("seuil %g dBm, mobile a z = %s km, gain %s dB, perte %s dB, pas %s km",
                         options.threshold, shortest(options.mobile.z).c_str(),
                         shortest(options.mobile.gain).c_str(),
                         shortest(options.mobile.loss).c_str(), step.c_str());
  if (options.visibility)
    text.subtitle = format("mobile a %s km du sol, pas %s km", shortest(options.mobile.z).c_str(),
                           step.c_str());
  if (inputs.ground) {
    text.subtitle += format(", terrain, k = %s",
                            options.terrain.k == kStandardK ? "4/3" : format("%g", options.terrain.k).c_str());
    if (options.terrainModel == TerrainModel::Itm) text.subtitle += itmSubtitle(itmSummary(options.itm));
  }
  return text;
}

MapLook mapLook(const std::string& antennasPath, const MapOptions& options,
                const MapInputs& inputs) {
  MapLook look;
  look.text = mapText(antennasPath, options, inputs);
  look.threshold = options.threshold;
  look.antennas = &inputs.antennas;
  look.visibility = options.visibility;
  look.earth = inputs.earth();
  look.relief = inputs.ground ? &inputs.ground->region : nullptr;
  look.csv = CsvFormat{options.separator};
  look.columns = {"x", "y", "antenne", options.visibility ? "visibilite" : "puissance_dBm"};
  look.choices = choiceColumns(options.choices, look.columns, options.terrainModel);
  return look;
}

MapRequest mapRequest(const MapOptions& options, const MapInputs& inputs) {
  MapRequest request;
  request.antennas = &inputs.computed();
  request.grid = *inputs.grid;
  request.mobile = options.mobile;
  request.choices = options.choices;
  request.ground = inputs.ground ? &inputs.groundMap : nullptr;
  request.threshold = options.threshold;
  request.threads = options.threads;
  return request;
}

GroundSummary groundSummary(const MapOptions& options, const MapInputs& inputs,
                            const MapResult& result) {
  GroundSummary ground;
  ground.shown = inputs.ground != nullptr;
  ground.visibility = options.visibility;
  if (inputs.ground && options.terrainModel == TerrainModel::Itm) {
    ground.model = terrainModelName(options.terrainModel);
    ground.parameters = itmSummary(options.itm);
  }
  if (inputs.ground) ground.paths = &result.undefined;
  if (inputs.someOff) ground.numbers = &inputs.numbers;
  return ground;
}

// The rows into the writers, the progress on err; the warnings said once
// the rows are done.  Nothing when no thread could start.
std::optional<MapResult> computeMap(const MapOptions& options, const MapInputs& inputs,
                                    MapWriters& writers, std::ostream& err,
                                    const std::atomic<bool>* cancel, KeptMap* kept) {
  Progress progress(err, options.progressOnTerminal, inputs.grid->height);
  MapControl control;
  control.cancel = cancel;
  control.progress = [&](std::uint32_t rows) { progress.update(rows); };
  // With antennas switched off, each cell's best antenna by its number
  // in ANTENNES rather than among those computed.
  std::vector<Cell> numbered(inputs.someOff ? inputs.grid->width : 0);
  const MapRowTaker take = [&](const MapRow& given) {
    MapRow row = given;
    if (inputs.someOff) {
      for (std::uint32_t i = 0; i < inputs.grid->width; ++i) {
        numbered[i] = given.cells[i];
        if (numbered[i].antenna != 0) numbered[i].antenna = inputs.numbers[numbered[i].antenna - 1u];
      }
      row.cells = numbered.data();
    }
    writers.take(row);
    if (kept && kept->rows) kept->rows(row);
  };
  MapResult result = kept && kept->figures ? kept->figures->run(mapRequest(options, inputs), take, control)
                                           : runMap(mapRequest(options, inputs), take, control);
  progress.finish();
  if (result.cancelled) return std::nullopt;
  if (inputs.someOff) {
    std::vector<std::uint64_t> byNumber(inputs.antennas.size(), 0);
    for (std::size_t a = 0; a < result.tally.coveredBy.size(); ++a)
      byNumber[inputs.numbers[a] - 1u] = result.tally.coveredBy[a];
    result.tally.coveredBy = std::move(byNumber);
  }
  if (!result.threadFailure.empty()) {
    // The outputs' temporaries go with their destructors.
    err << "couverture: fil de calcul impossible a lancer (" << result.threadFailure
        << "), essayer un --fils plus petit\n";
    return std::nullopt;
  }
  result.warnings.print(err);
  // The model's warnings, once per kind; the undefined cells are counted
  // in the summary.
  result.undefined.printWarnings(err);
  return result;
}

// Read the options' inputs, build the request, open the outputs, run,
// commit; the summary last.
int drawOnto(const std::string& antennasPath, const MapOptions& options, MapDestination& onto,
             bool files, std::ostream& out, std::ostream& err, const GivenSites& given = {}) {
  if (!mobileHeightValid(options, err)) return kUsageStatus;
  MapInputs inputs;
  if (const int status = readSites(antennasPath, options, inputs, err, given)) return status;
  if (inputs.someOff && inputs.working.empty()) {
    // A map of no antenna would be undefined everywhere.
    err << "couverture: " << antennasPath << ": toutes les antennes sont eteintes\n";
    return 1;
  }
  if (const int status = readGround(options, inputs, err, given.kept)) return status;
  if (files && !outputsApart(antennasPath, options, inputs, err)) return kUsageStatus;
  if (!onto.open(options, err)) return 1;
  const MapLook look = mapLook(antennasPath, options, inputs);
  const MapTargets targets = onto.targets();
  MapWriters writers(*inputs.grid, look, targets);
  std::optional<MapWriteError> error = writers.open();
  const std::optional<MapResult> result =
      error ? std::nullopt : computeMap(options, inputs, writers, err, given.cancel, given.kept);
  if (!error && !result) return 1;
  if (!error) error = writers.finish();
  if (error) {
    onto.report(*error, err);
    return 1;
  }
  if (!onto.commit(err)) return 1;
  if (given.tally) *given.tally = result->tally;
  if (given.kept) given.kept->grid = *inputs.grid;
  writeSummary(out, *inputs.grid, result->tally, options.threshold,
               groundSummary(options, inputs, *result), inputs.antennas);
  return 0;
}

}  // namespace

int drawMap(const std::string& antennasPath, const MapOptions& options, std::ostream& out,
            std::ostream& err) {
  MapFiles files;
  return drawOnto(antennasPath, options, files, true, out, err);
}

std::optional<MapBytes> drawMapInMemory(const std::string& antennasPath, const MapOptions& options,
                                        std::ostream& out, std::ostream& err) {
  std::optional<MapBytes> bytes;
  MapMemory memory(bytes);
  if (drawOnto(antennasPath, options, memory, false, out, err) != 0) return std::nullopt;
  return bytes;
}

int readMapSites(const std::string& antennasPath, const MapOptions& options,
                 std::vector<SiteAntenna>& antennas, std::optional<SiteFrame>& sites,
                 std::ostream& err, std::optional<Ground>* ground, std::optional<CutZone>* cut) {
  if (!mobileHeightValid(options, err)) return kUsageStatus;
  MapInputs inputs;
  if (const int status = readSites(antennasPath, options, inputs, err)) return status;
  if (const int status = readGround(options, inputs, err)) return status;
  antennas = inputs.antennas;
  sites = std::move(inputs.sites);
  if (ground) *ground = std::move(inputs.loaded);
  if (cut) *cut = inputs.cut;
  return 0;
}

std::optional<MapBytes> drawSitesInMemory(const std::string& antennasPath,
                                          const std::vector<SiteAntenna>& antennas,
                                          const SiteFrame* sites, const MapOptions& options,
                                          std::uint32_t coarser, const std::atomic<bool>* cancel,
                                          MapTally& tally, std::ostream& out, std::ostream& err,
                                          KeptMap* kept) {
  std::optional<MapBytes> bytes;
  MapMemory memory(bytes);
  if (drawOnto(antennasPath, options, memory, false, out, err,
               {&antennas, sites, coarser, cancel, &tally, kept}) != 0)
    return std::nullopt;
  return bytes;
}

}  // namespace liaison
