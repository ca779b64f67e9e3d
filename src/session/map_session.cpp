/*
 * Turns a list of antennas and a set of options into a drawn map, in two stages that share one
 * MapInputs. A reading (read, readGrid, readWindow or reuse) empties those inputs, then fills in
 * the antennas, the grid and, except for readGrid, the ground. draw then runs the computation row
 * by row into the writers and commits the outputs only if every step succeeded. A reading must
 * therefore have returned 0 before draw is called. drawMap and drawSitesInMemory chain the two
 * stages, one to files and the other to memory.
 */
#include "session/map_session.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "console/command_line.h"
#include "console/format.h"
#include "coverage/map_run.h"
#include "session/map_files.h"
#include "session/map_ground.h"
#include "session/map_inputs.h"
#include "session/map_look.h"
#include "session/map_summary.h"
#include "session/progress.h"
#include "platform/output_plan.h"
#include "sites/validity.h"

namespace liaison {

// The grid must have at least one column: front and back of an empty x are undefined.
Zone cellCentres(const Grid& grid) {
  return {double{grid.x.front()}, double{grid.x.back()}, double{grid.y(grid.height - 1)},
          double{grid.y(0)}};
}

// When makeGrid gives nothing, the coarsening is skipped and its reason is the one printed. A
// failed call leaves inputs.grid empty, replacing any grid held before.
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

namespace {

// Numbers run from 1 and 0 means no antenna, so 16 bits leave 65535 of them; a 65536th would wrap
// to 0 in setWorking.
constexpr std::size_t kMostAntennas = 65535;  // a cell's best antenna is kept in 16 bits

// A model without a value at the mobile's height would leave every cell
// undefined.
bool mobileHeightValid(const MapOptions& options, std::ostream& err) {
  // The mobile's z is in km and the checks take metres: 0.0015 becomes 1.5. The terrain model's
  // range is looked at only if the first check found nothing, so a single problem is reported.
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

// The grid of the options' zone and step, or a preview coarser times its
// step; a status other than 0 when it gives none.
int makeMapGrid(const MapOptions& options, MapInputs& inputs, std::uint32_t coarser,
                std::ostream& err) {
  // Set before gridOf, which reads it from inputs.
  inputs.coarser = coarser;
  // The default zone is the box of inputs.antennas, those switched off included, so they must be
  // filled in first. Without a step, a zone 50 km wide gives 0.05 km.
  const Zone zone = mapZone(options, inputs.antennas);
  return gridOf(zone, mapStep(options, zone), inputs, err);
}

// The antennas and the grid; a status other than 0 when they cannot be had.
int readSites(const std::string& antennasPath, const MapOptions& options, MapInputs& inputs,
              std::ostream& err) {
  std::string reason;
  // Sites in the earth's coordinates are converted line by line.
  if (options.terrain.earth()) {
    // Made before the antennas are read, since readAntennas is given the frame to convert them
    // with.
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
  // Follows the move, because the computed antennas and their numbers are copied out of
  // inputs.antennas.
  inputs.setWorking();
  return makeMapGrid(options, inputs, 1, err);
}

// No output over an input or another output.
bool outputsApart(const std::string& antennasPath, const MapOptions& options,
                  const MapInputs& inputs, std::ostream& err) {
  // Every path is declared to the plan before it is asked for a clash, and draw calls this before
  // opening any output, so a refused command has touched no file.
  OutputPlan plan;
  plan.reads(antennasPath);
  for (const SiteAntenna& site : inputs.antennas) plan.reads(site.patternFile);
  for (const std::string& dem : options.terrain.dems) planReadsDem(plan, dem);
  plan.writes(options.svg, "-o");
  if (!options.png.empty()) plan.writes(options.png, "--png");
  if (!options.grid.empty()) plan.writes(options.grid, "--grille");
  if (!options.geotiff.empty()) plan.writes(options.geotiff, "--geotiff");
  // One --kml option writes three files, so the two pictures named after it are checked as well.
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

// The request holds pointers to the antennas and the ground map in inputs, which must outlive the
// run. Its coarser is left at the default, because gridOf has already applied the preview's factor
// to the grid.
MapRequest mapRequest(const MapOptions& options, const MapInputs& inputs) {
  MapRequest request;
  request.antennas = &inputs.computed();
  request.grid = *inputs.grid;
  request.mobile = options.mobile;
  request.choices = options.choices;
  request.ground = inputs.ground ? &inputs.groundMap : nullptr;
  request.threshold = options.threshold;
  request.reach = options.reach;
  request.threads = options.threads;
  return request;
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
  // numbered holds a single row and is overwritten by the next, so calls must not overlap and a
  // taker must be done with the cells when it returns. With the second of three antennas off,
  // numbers is {1, 3}: a cell's antenna 2 becomes numbers[1], that is 3, while 0 (none) stays 0.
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
  // A cancelled run ends without a message, and its partial counts are dropped.
  if (result.cancelled) return std::nullopt;
  if (inputs.someOff) {
    // Spreads the counts over all the antennas, those switched off getting 0: with the second of
    // three off, {10, 7} becomes {10, 0, 7}. result.undefined is not renumbered and keeps the
    // order of the computed antennas.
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

// A map of no antenna would be undefined everywhere.
bool noneOn(const std::string& antennasPath, const MapInputs& inputs, std::ostream& err) {
  // An empty list has someOff false and so passes here; only a list with every antenna switched
  // off is refused.
  if (!inputs.someOff || !inputs.working.empty()) return false;
  err << "couverture: " << antennasPath << ": toutes les antennes sont eteintes\n";
  return true;
}

}  // namespace

// Defined here, like the destructor, because the header only declares MapInputs and unique_ptr
// needs the complete type to delete it.
MapSession::MapSession() : inputs_(std::make_unique<MapInputs>()) {}
MapSession::~MapSession() = default;

// The height is checked before any file is read. tally_ and undefined_ are not cleared: they keep
// the last successful draw's values.
int MapSession::start(const std::string& antennasPath, const MapOptions& options,
                      KeptMap* kept, std::ostream& err) {
  path_ = antennasPath;
  options_ = options;
  *inputs_ = MapInputs{};
  kept_ = kept;
  return mobileHeightValid(options, err) ? 0 : kUsageStatus;
}

int MapSession::readAntennas(const std::string& antennasPath, const MapOptions& options,
                             std::ostream& err) {
  if (const int status = start(antennasPath, options, nullptr, err)) return status;
  return readSites(antennasPath, options, *inputs_, err);
}

int MapSession::read(const std::string& antennasPath, const MapOptions& options, std::ostream& err,
                     bool refuseNoneOn) {
  if (const int status = readAntennas(antennasPath, options, err)) return status;
  // Comes before readGround, so that no ground is read for a map that will be refused.
  if (refuseNoneOn && noneOn(antennasPath, *inputs_, err)) return 1;
  return readGround(options, *inputs_, err, nullptr);
}

int MapSession::readGrid(const std::string& antennasPath, const MapOptions& options,
                         std::ostream& err) {
  if (const int status = readAntennas(antennasPath, options, err)) return status;
  if (noneOn(antennasPath, *inputs_, err)) return 1;
  return cutZoneToGround(options, *inputs_, err);
}

int MapSession::readWindow(const std::string& antennasPath, const MapOptions& options,
                           const Grid& whole, const MapWindow& window, std::ostream& err) {
  if (const int status = readAntennas(antennasPath, options, err)) return status;
  MapInputs& inputs = *inputs_;
  // The antennas beyond the window's reach as switched off: the others
  // keep their numbers, the tally counts them by those.
  std::vector<bool> near(inputs.antennas.size(), false);
  // Indices beyond the list are ignored. Antennas the user switched off stay off even if the
  // window names them, since the flag is only ever set here.
  for (const std::size_t a : window.antennas)
    if (a < near.size()) near[a] = true;
  for (std::size_t a = 0; a < near.size(); ++a)
    if (!near[a]) inputs.antennas[a].off = true;
  // Repeated because readSites made the working list before the flags above were changed.
  inputs.setWorking();
  if (inputs.working.empty() && inputs.someOff) {
    err << "couverture: " << antennasPath << ": aucune antenne de la tuile\n";
    return 1;
  }
  // Replaces the options' grid before readGround, so the ground is read for the window alone. The
  // ends are excluded: r0 = 100 and r1 = 200 keep 100 rows.
  inputs.grid = gridWindow(whole, window.r0, window.r1, window.c0, window.c1);
  inputs.regionOfComputed = true;
  return readGround(options, inputs, err, nullptr);
}

int MapSession::reuse(const std::string& antennasPath, const std::vector<SiteAntenna>& antennas,
                      const SiteFrame* sites, const MapOptions& options, std::uint32_t coarser,
                      KeptMap* kept, std::ostream& err) {
  if (const int status = start(antennasPath, options, kept, err)) return status;
  MapInputs& inputs = *inputs_;
  inputs.antennas = antennas;
  inputs.setWorking();
  // Only the pointer is kept, so the caller's frame must outlive the session's use of it; the
  // antennas are copied.
  inputs.givenSites = sites;
  if (const int status = makeMapGrid(options, inputs, coarser, err)) return status;
  if (noneOn(antennasPath, inputs, err)) return 1;
  return readGround(options, inputs, err, kept);
}

int MapSession::draw(MapDestination& onto, bool files, const std::atomic<bool>* cancel,
                     std::ostream& out, std::ostream& err) {
  const MapInputs& inputs = *inputs_;
  if (files && !outputsApart(path_, options_, inputs, err)) return kUsageStatus;
  if (!onto.open(options_, err)) return 1;
  const MapLook look = mapLook(path_, options_, inputs);
  const MapTargets targets = onto.targets();
  MapWriters writers(*inputs.grid, look, targets);
  std::optional<MapWriteError> error = writers.open();
  // Skipped when the writers could not open. An empty result without an error then means a
  // cancelled run or a thread that would not start, and computeMap has already printed whatever
  // there is to say.
  const std::optional<MapResult> result =
      error ? std::nullopt : computeMap(options_, inputs, writers, err, cancel, kept_);
  if (!error && !result) return 1;
  if (!error) error = writers.finish();
  if (error) {
    onto.report(*error, err);
    return 1;
  }
  // Everything the session remembers is updated after this point, so a failed draw leaves the
  // earlier tally and kept->grid as they were.
  if (!onto.commit(err)) return 1;
  tally_ = result->tally;
  undefined_ = result->undefined;
  if (kept_) kept_->grid = *inputs.grid;
  writeMapSummary(out, options_, inputs, *result);
  return 0;
}

const std::vector<SiteAntenna>& MapSession::antennas() const { return inputs_->antennas; }

// Moves the frame out, leaving a moved-from value in a still engaged optional: take it once, after
// the last use of earth() or draw.
std::optional<SiteFrame> MapSession::takeSites() { return std::move(inputs_->sites); }

// The session's ground pointer may refer to loaded, so no draw may follow until another reading.
std::optional<Ground> MapSession::takeGround() { return std::move(inputs_->loaded); }

const std::optional<CutZone>& MapSession::cut() const { return inputs_->cut; }

const Frame* MapSession::earth() const { return inputs_->earth(); }

const std::optional<Grid>& MapSession::grid() const { return inputs_->grid; }

int drawMap(const std::string& antennasPath, const MapOptions& options, std::ostream& out,
            std::ostream& err) {
  MapSession session;
  if (const int status = session.read(antennasPath, options, err)) return status;
  MapFiles files;
  return session.draw(files, true, nullptr, out, err);
}

std::optional<MapBytes> drawSitesInMemory(const std::string& antennasPath,
                                          const std::vector<SiteAntenna>& antennas,
                                          const SiteFrame* sites, const MapOptions& options,
                                          std::uint32_t coarser, const std::atomic<bool>* cancel,
                                          MapTally& tally, std::ostream& out, std::ostream& err,
                                          KeptMap* kept) {
  MapSession session;
  if (session.reuse(antennasPath, antennas, sites, options, coarser, kept, err) != 0)
    return std::nullopt;
  // Declared before memory, which is built on it, so that it is destroyed after it.
  std::optional<MapBytes> bytes;
  MapMemory memory(bytes);
  if (session.draw(memory, false, cancel, out, err) != 0) return std::nullopt;
  // Set only on success; on failure the caller's tally is untouched.
  tally = session.tally();
  return bytes;
}

}  // namespace liaison
