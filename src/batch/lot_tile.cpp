/*
 * Computes one tile of a lot and keeps its result as files named by the tile's number. computeTile
 * skips a tile that tileDone accepts. Otherwise drawTile draws the map in memory, and the GeoTIFF
 * and then the tally are written. The tally carries the plan's digest, which is how a later run
 * tells this plan's tiles from another's. A failure leaves an error file, which the next success
 * removes.
 */
#include "batch/lot_tile.h"

#include <filesystem>
#include <ostream>
#include <sstream>

#include "batch/tile_tally.h"
#include "batch/whole_file.h"
#include "session/map_files.h"
#include "session/map_session.h"

namespace liaison {

namespace {

// The run's paths without a value, by the index in ANTENNES of the
// antenna the tile computed.
UndefinedPaths byAntennaIndex(const UndefinedPaths& computed, const MapWindow& tile) {
  // The session counts antennas by their place in the tile's own list: for a tile with antennas 4
  // and 9, counts[1] is recorded under 9.
  UndefinedPaths paths;
  const std::vector<UndefinedCounts>& counts = computed.byAntenna();
  for (std::size_t k = 0; k < counts.size() && k < tile.antennas.size(); ++k)
    paths.addAntenna(tile.antennas[k], counts[k], 0);
  paths.noteServedWithout(computed.servedWithout());
  return paths;
}

// The tile's map into its GeoTIFF's bytes, and its tally; a status other
// than 0 with the reasons on err.
int drawTile(const LotPlan& plan, const MapOptions& options, const MapWindow& tile,
             std::optional<MapBytes>& bytes, TileTally& tally, std::ostream& err) {
  std::string reason;
  // The whole grid is made again from the zone and step, and its size must equal the plan's, since
  // the tile's rows and columns are positions in that grid.
  const std::optional<Grid> whole = makeGrid(plan.zone, plan.step, reason);
  if (!whole || whole->width != plan.width || whole->height != plan.height) {
    err << "couverture: la grille du plan ne se refait pas (" << reason << ")\n";
    return 1;
  }
  // A copy, so that the plan's zone and step replace the caller's. Only the GeoTIFF is asked for,
  // as computeTile stores no other drawing.
  MapOptions asked = options;
  asked.zone = plan.zone;
  asked.step = plan.step;
  asked.svg.clear();
  asked.geotiff = "tuile.tif";
  asked.progressOnTerminal = false;
  MapSession session;
  if (const int status = session.readWindow(plan.antennasPath, asked, *whole, tile, err))
    return status;
  MapMemory memory(bytes);
  std::ostringstream summary;
  if (const int status = session.draw(memory, false, nullptr, summary, err)) return status;
  tally.tally = session.tally();
  tally.paths = byAntennaIndex(session.undefined(), tile);
  return 0;
}

}  // namespace

// Both files are needed, and the tally must be readable and carry this digest: a tile computed
// under another plan counts as not done.
bool tileDone(const std::string& folder, std::size_t n, const std::string& digest) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(tilePath(folder, n, ".tif"), error)) return false;
  std::string problem;
  const std::optional<TileTally> tally = readTallyFile(tilePath(folder, n, ".json"), problem);
  return tally && tally->plan == digest;
}

// The pattern files are those the plan names, but the DEM's are listed afresh, so a file added to
// a DEM folder is noticed as well as one altered or removed.
int checkInputs(const std::string& folder, const LotPlan& plan, const MapOptions& options,
                std::ostream& err) {
  std::vector<std::string> patterns;
  for (const FileDigest& file : plan.digests.patterns) patterns.push_back(file.first);
  std::string problem;
  const std::optional<LotDigests> now =
      inputDigests(plan.antennasPath, patterns, options.terrain.dems, plan.words, problem);
  if (!now) {
    err << "couverture: " << problem << '\n';
    return 1;
  }
  if (const std::optional<std::string> changed = changedInput(plan.digests, *now)) {
    err << "couverture: " << folder << ": " << *changed
        << " a change depuis le plan ; refaire le plan (couverture lot preparer) dans un autre dossier\n";
    return 1;
  }
  return 0;
}

void writeTileFailure(const std::string& folder, std::size_t n, const std::string& message,
                      std::ostream& err) {
  std::error_code error;
  std::filesystem::create_directories(tilesFolder(folder), error);
  writeWholeFile(tilePath(folder, n, ".erreur"), message, err);
}

// n must be less than plan.tiles.size().
int computeTile(const std::string& folder, const LotPlan& plan, const MapOptions& options,
                std::size_t n, std::ostream& out, std::ostream& err) {
  const std::string digest = planDigest(plan);
  if (tileDone(folder, n, digest)) {
    out << "tuile " << n << " deja faite\n";
    return 0;
  }
  std::error_code error;
  std::filesystem::create_directories(tilesFolder(folder), error);
  // Messages are gathered here first because they go to two places: err, and the error file on
  // failure.
  std::ostringstream said;
  std::optional<MapBytes> bytes;
  TileTally tally;
  tally.plan = digest;
  int status = drawTile(plan, options, plan.tiles[n], bytes, tally, said);
  // The tally goes last, since it is what marks the tile as done: a run stopped between the two
  // writes leaves a GeoTIFF without its new tally. Either write failing makes the tile fail.
  if (status == 0 && (!bytes || !writeWholeFile(tilePath(folder, n, ".tif"), bytes->geotiff, said) ||
                      !writeWholeFile(tilePath(folder, n, ".json"), tallyText(tally), said)))
    status = 1;
  err << said.str();
  const std::string failed = tilePath(folder, n, ".erreur");
  if (status != 0) {
    std::string message = said.str();
    // Ensures that the error file has something to say for writeLotState to show.
    if (message.empty()) message = "couverture: tuile " + std::to_string(n) + " en echec\n";
    writeWholeFile(failed, message, err);
    return status;
  }
  // With the error code passed, a file that was never there is no error.
  std::filesystem::remove(failed, error);
  out << "tuile " << n << " faite\n";
  return 0;
}

}  // namespace liaison
