// A coverage map as a value: the library's cells against those the real
// couverture prints with --grille, on the plane and over the ridge's DEM;
// a run cancelled between rows; the preview of a coarser step; each
// antenna's own cells recombined; the outputs written to memory against
// the files carte writes.
#include <sys/wait.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "console/format.h"
#include "coverage/map_run.h"
#include "session/map_files.h"
#include "session/map_session.h"
#include "outputs/map_writers.h"
#include "platform/output_file.h"
#include "map_scene.h"
#include "scratch_folder.h"
#include "sites/site_frame.h"

namespace liaison {
namespace {

// Two antennas whose best-server regions meet within the zone.
constexpr const char* kPlaneSites =
    "0 0 0.03 0 -2 900 20 3 exemple 1\n0.6 -0.4 0.02 240 0 900 17 2 exemple 4\n";
// Over the ridge's flat ground, in the frame centred at 45.5 N 5.45 E:
// a mast of 30 m and one of 20 m 2 km west of it.
constexpr const char* kRidgeSites =
    "0 0 0.03 0 0 900 20 3 exemple 4\n-2 0 0.02 90 0 900 10 2 exemple 4\n";
constexpr Zone kZone{-1, 1, -1, 1};

struct Case {
  const char* name;
  const char* sites;
  bool ridge;             // over the ridge's DEM; otherwise the plane
  TerrainModel model;
  bool visibility;
  double step;            // km, of the library's grid
  std::uint32_t coarser;  // the library's preview; carte runs at coarser * step
  unsigned threads;
};

const Case kCases[] = {
    {"plane, free space", kPlaneSites, false, TerrainModel::None, false, 0.125, 1, 1},
    {"plane, free space, 4 threads", kPlaneSites, false, TerrainModel::None, false, 0.1, 1, 4},
    {"plane, preview at 4 steps", kPlaneSites, false, TerrainModel::None, false, 0.125, 4, 2},
    {"ridge, free space", kRidgeSites, true, TerrainModel::None, false, 0.125, 1, 3},
    {"ridge, itm", kRidgeSites, true, TerrainModel::Itm, false, 0.125, 1, 2},
    {"ridge, itm, preview at 2 steps", kRidgeSites, true, TerrainModel::Itm, false, 0.25, 2, 1},
    {"ridge, deygout", kRidgeSites, true, TerrainModel::Deygout, false, 0.2, 1, 1},
    {"ridge, line of sight", kRidgeSites, true, TerrainModel::None, true, 0.125, 1, 4},
};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// carte's options for the case: its command line as main parses it.
MapOptions mapOptions(const Case& c, const ScratchFolder& dir) {
  MapOptions options;
  options.zone = kZone;
  options.step = c.step * c.coarser;
  options.mobile.z = 0.0015f;
  options.threshold = -80;
  options.threads = c.threads;
  options.svg = dir / "m.svg";
  if (c.ridge) {
    options.terrain.dems = {std::string(LIAISON_TERRAIN_FIXTURES) + "/ridge"};
    options.terrain.origin = GeoPoint{45.5, 5.45};
  }
  options.terrainModel = c.model;
  options.visibility = c.visibility;
  return options;
}

std::vector<std::string> commandLine(const Case& c, const std::string& sites) {
  std::vector<std::string> args = {"carte", sites, "--zone", "-1,1,-1,1", "--pas",
                                   format("%g", c.step * c.coarser), "--z", "0.0015", "--seuil",
                                   "-80", "--fils", std::to_string(c.threads)};
  if (c.ridge)
    for (const char* arg : {"--origine", "45.5,5.45", "--terrain"}) args.push_back(arg);
  if (c.ridge) args.push_back(std::string(LIAISON_TERRAIN_FIXTURES) + "/ridge");
  if (c.model != TerrainModel::None) args.insert(args.end(), {"--modele", terrainModelName(c.model)});
  if (c.visibility) args.push_back("--visibilite");
  return args;
}

// The real couverture's status, its streams in the folder.
int runCouverture(const std::vector<std::string>& args, const ScratchFolder& dir) {
  std::string command = "'" + std::string(LIAISON_COUVERTURE) + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " >'" + (dir / "stdout") + "' 2>'" + (dir / "stderr") + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void makeScene(const Case& c, const std::string& sitesPath, const MapOptions& options, Scene& scene) {
  ASSERT_NO_FATAL_FAILURE(
      readScene(sitesPath, options.terrain, PathLossModel::FreeSpace, c.model, scene));
  std::string reason;
  const std::optional<Grid> grid = makeGrid(kZone, c.step, reason);
  ASSERT_TRUE(grid) << reason;
  MapRequest& request = scene.request;
  request.grid = *grid;
  request.mobile = options.mobile;
  request.threshold = options.threshold;
  request.threads = c.threads;
  request.coarser = c.coarser;
  if (c.ridge) groundScene(options.terrain, c.model, c.visibility, options.itm, scene);
}

// The map in memory: every row's cells, and each antenna's own when kept.
struct Raster {
  std::vector<Cell> cells;
  std::vector<Cell> own;
  std::uint32_t rows = 0;
};

MapResult computeRaster(const MapRequest& request, Raster& raster, const MapControl& control = {}) {
  std::string reason;
  const std::uint32_t width = mapGrid(request, reason)->width;
  return runMap(request, [&](const MapRow& row) {
    EXPECT_EQ(row.index, raster.rows);
    raster.cells.insert(raster.cells.end(), row.cells, row.cells + width);
    if (row.own) raster.own.insert(raster.own.end(), row.own, row.own + width * request.antennas->size());
    ++raster.rows;
  }, control);
}

std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::size_t at = text.find("\r\n") + 2;  // past the header
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::vector<std::string> fields;
    std::stringstream line(text.substr(at, end - at));
    for (std::string field; std::getline(line, field, ',');) fields.push_back(field);
    records.push_back(fields);
  }
  return records;
}

TEST(MapRun, CellsInMemoryAreThoseCarteGridPrints) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string sites = writeSites(dir, "sites.txt", c.sites);
    std::vector<std::string> args = commandLine(c, sites);
    args.insert(args.end(), {"-o", dir / "m.svg", "--grille", dir / "m.csv"});
    ASSERT_EQ(runCouverture(args, dir), 0) << fileText(dir / "stderr");
    const MapOptions options = mapOptions(c, dir);
    Scene scene;
    makeScene(c, sites, options, scene);
    Raster raster;
    const MapResult result = computeRaster(scene.request, raster);
    EXPECT_FALSE(result.cancelled);
    std::string reason;
    const Grid grid = *mapGrid(scene.request, reason);
    const auto records = csvRecords(fileText(dir / "m.csv"));
    ASSERT_EQ(records.size(), raster.cells.size());
    ASSERT_EQ(raster.rows, grid.height);
    for (std::size_t k = 0; k < records.size(); ++k) {
      const Cell& cell = raster.cells[k];
      const std::vector<std::string>& record = records[k];
      ASSERT_GE(record.size(), 4u);
      EXPECT_EQ(std::strtof(record[0].c_str(), nullptr), grid.x[k % grid.width]) << k;
      EXPECT_EQ(std::strtof(record[1].c_str(), nullptr), grid.y(static_cast<std::uint32_t>(k / grid.width))) << k;
      EXPECT_EQ(record[2], std::to_string(cell.antenna)) << k;
      if (cell.antenna == 0)
        EXPECT_EQ(record[3], "indefini") << k;
      else if (c.visibility)
        EXPECT_EQ(record[3], cell.power > 0 ? "oui" : "non") << k;
      else
        EXPECT_EQ(std::strtof(record[3].c_str(), nullptr), cell.power) << k;
    }
    // The summary counts the same cells, and as many covered.
    const std::string summary = fileText(dir / "stdout");
    EXPECT_EQ(summary.rfind(format("Grille : %u x %u cellules de %g km (%zu cellules)\n", grid.width,
                                   grid.height, grid.step, raster.cells.size()), 0), 0u) << summary;
    EXPECT_NE(summary.find(": " + std::to_string(result.tally.covered) + " cellule"), std::string::npos)
        << summary;
  }
}

// Each antenna's own cells: combined again they give the row's cells, bit
// for bit, which are those of a run that does not keep them; a change to
// one antenna, run alone, recombined with the others' cells kept from
// before, gives the cells of a whole run with the change.
TEST(MapRun, OwnCellsRecombineToTheBestServer) {
  // Antenna 2 with more power and turned, in the second run.
  const std::vector<std::pair<const char*, const char*>> changed = {
      {kPlaneSites, "0.6 -0.4 0.02 200 0 900 23 2 exemple 4\n"},
      {kRidgeSites, "-2 0 0.02 60 0 900 40 2 exemple 4\n"}};
  for (const Case& c : {kCases[0], kCases[4], kCases[7]}) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const char* change = c.ridge ? changed[1].second : changed[0].second;
    const std::string first = c.ridge ? "0 0 0.03 0 0 900 20 3 exemple 4\n"
                                      : "0 0 0.03 0 -2 900 20 3 exemple 1\n";
    const MapOptions options = mapOptions(c, dir);
    Scene before, alone, after, plain;
    makeScene(c, writeSites(dir, "before.txt", c.sites), options, before);
    makeScene(c, writeSites(dir, "alone.txt", change), options, alone);
    makeScene(c, writeSites(dir, "after.txt", (first + change).c_str()), options, after);
    makeScene(c, writeSites(dir, "before.txt", c.sites), options, plain);
    before.request.keepOwn = alone.request.keepOwn = true;
    Raster kept, one, whole, best;
    computeRaster(before.request, kept);
    computeRaster(alone.request, one);
    computeRaster(after.request, whole);
    computeRaster(plain.request, best);
    ASSERT_EQ(kept.own.size(), 2 * kept.cells.size());
    ASSERT_EQ(one.own.size(), whole.cells.size());
    ASSERT_EQ(best.cells.size(), kept.cells.size());
    std::size_t defined = 0, second = 0;
    for (std::size_t k = 0; k < kept.cells.size(); ++k) {
      bool servedWithout = false;
      EXPECT_TRUE(sameCell(bestServer(&kept.own[2 * k], 2, c.visibility, servedWithout), kept.cells[k])) << k;
      EXPECT_TRUE(sameCell(kept.cells[k], best.cells[k])) << k;
      const Cell mixed[2] = {kept.own[2 * k], one.own[k]};
      EXPECT_TRUE(sameCell(bestServer(mixed, 2, c.visibility, servedWithout), whole.cells[k])) << k;
      defined += whole.cells[k].antenna != 0;
      second += whole.cells[k].antenna == 2;
    }
    // Both antennas serve some cells: the choice between them is tested
    // (of line of sight, the first that sees a cell, here every one).
    EXPECT_GT(defined, second);
    if (!c.visibility) {
      EXPECT_GT(second, 0u);
    }
  }
}

// Cancelled before the first row or after the third: no row after it is
// taken, the run returns, and the outputs the caller does not commit
// leave no file; a request without a grid takes no row and says why.
TEST(MapRun, CancelledRunReturnsBetweenRowsAndLeavesNoOutput) {
  struct Cancel {
    Case map;
    unsigned threads;
    std::uint32_t stopAfter;  // rows
  };
  const Cancel cases[] = {{kCases[0], 1, 0}, {kCases[0], 1, 3}, {kCases[0], 4, 0},
                          {kCases[0], 4, 3}, {kCases[4], 3, 5}, {kCases[7], 1, 1}};
  for (const Cancel& cancelling : cases) {
    Case c = cancelling.map;
    c.threads = cancelling.threads;
    const std::uint32_t stopAfter = cancelling.stopAfter;
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.threads) + " threads, " +
                 std::to_string(stopAfter) + " rows");
    ScratchFolder dir;
    const std::string sites = writeSites(dir, "sites.txt", c.sites);
    const std::filesystem::path outputs = dir.path() / "sorties";
    std::filesystem::create_directory(outputs);
    const MapOptions options = mapOptions(c, dir);
    Scene scene;
    makeScene(c, sites, options, scene);
    std::atomic<bool> cancel{stopAfter == 0};
    MapControl control;
    control.cancel = &cancel;
    control.progress = [&](std::uint32_t rows) { cancel = cancel || rows == stopAfter; };
    {
      OutputFile svg((outputs / "m.svg").string());
      OutputFile grid((outputs / "m.csv").string());
      MapLook look;
      look.antennas = &scene.antennas;
      MapTargets targets;
      targets.svg = &svg.stream();
      targets.grid = &grid.stream();
      MapWriters writers(scene.request.grid, look, targets);
      ASSERT_FALSE(writers.open());
      std::uint32_t taken = 0;
      const MapResult result = runMap(scene.request, [&](const MapRow& row) {
        writers.take(row);
        ++taken;
      }, control);
      EXPECT_TRUE(result.cancelled);
      EXPECT_EQ(taken, stopAfter);
      EXPECT_EQ(result.tally.cells, std::uint64_t{stopAfter} * scene.request.grid.width);
    }
    EXPECT_TRUE(std::filesystem::is_empty(outputs));
  }
  // A preview of no zone: the grid's reason, and no row.
  MapRequest empty;
  const std::vector<SiteAntenna> none;
  empty.antennas = &none;
  empty.coarser = 2;
  std::uint32_t taken = 0;
  const MapResult result = runMap(empty, [&](const MapRow&) { ++taken; });
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(result.gridProblem, "zone vide : XMIN < XMAX et YMIN < YMAX attendus");
}

// Every output written to memory holds the bytes of carte's file.
TEST(MapRun, OutputsInMemoryAreCartesFiles) {
  struct Outputs {
    const char* name;
    Case map;
    bool earth;  // the plane's frame tied to the earth, for the GeoTIFF and the KML
    bool kml;
  };
  const Outputs cases[] = {
      {"plane", kCases[0], false, false},
      {"plane on the earth", kCases[1], true, true},
      {"ridge, itm", kCases[4], false, true},
      {"ridge, line of sight", kCases[7], false, false},
  };
  for (const Outputs& o : cases) {
    SCOPED_TRACE(o.name);
    ScratchFolder dir;
    const std::string sites = writeSites(dir, "sites.txt", o.map.sites);
    MapOptions options = mapOptions(o.map, dir);
    std::vector<std::string> args = commandLine(o.map, sites);
    args.insert(args.end(), {"-o", options.svg, "--png", dir / "m.png", "--grille", dir / "m.csv",
                             "--separateur", ";"});
    options.png = dir / "m.png";
    options.grid = dir / "m.csv";
    options.separator = ';';
    if (o.earth) {
      args.insert(args.end(), {"--origine", "45.2,5.1"});
      options.terrain.origin = GeoPoint{45.2, 5.1};
    }
    if (o.earth || o.map.ridge) {
      args.insert(args.end(), {"--geotiff", dir / "m.tif"});
      options.geotiff = dir / "m.tif";
    }
    if (o.kml) {
      args.insert(args.end(), {"--kml", dir / "m.kml"});
      options.kml = dir / "m.kml";
    }
    ASSERT_EQ(runCouverture(args, dir), 0) << fileText(dir / "stderr");
    std::ostringstream out, err;
    MapSession session;
    std::optional<MapBytes> bytes;
    MapMemory inMemory(bytes);
    ASSERT_EQ(session.read(sites, options, err), 0) << err.str();
    ASSERT_EQ(session.draw(inMemory, false, nullptr, out, err), 0) << err.str();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(out.str(), fileText(dir / "stdout"));
    EXPECT_EQ(err.str(), fileText(dir / "stderr"));
    const std::pair<const std::string*, std::string> files[] = {
        {&bytes->svg, options.svg},         {&bytes->png, options.png},
        {&bytes->grid, options.grid},       {&bytes->geotiff, options.geotiff},
        {&bytes->kml, options.kml},         {&bytes->kmlMap, dir / "m_carte.png"},
        {&bytes->kmlKey, dir / "m_legende.png"}};
    for (const auto& [memory, path] : files) {
      if (path.empty() || (!o.kml && path.find("m_") != std::string::npos)) {
        EXPECT_EQ(*memory, "") << path;
        continue;
      }
      const std::string written = fileText(path);
      EXPECT_GT(written.size(), 0u) << path;
      EXPECT_TRUE(*memory == written) << path << ": " << memory->size() << " bytes in memory, "
                                      << written.size() << " in the file";
    }
  }
}

}  // namespace
}  // namespace liaison
