// Shared paths: the antennas at one place, height and frequency are found
// as a group, and a map of a mast's sectors, which works each cell's path
// once for them, keeps for each sector, bit for bit, the cells of its map
// alone (where no path is shared), on the plane and over the ground,
// with reach and without; so does points, row for row.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coverage/map_run.h"
#include "coverage/shared_paths.h"
#include "map_scene.h"
#include "scratch_folder.h"
#include "session/points.h"

namespace liaison {
namespace {

SiteAntenna placed(float x, float y, float z, float frequency, bool off = false) {
  SiteAntenna site;
  site.antenna.position = Vector3(x, y, z);
  site.antenna.frequency = frequency;
  site.off = off;
  return site;
}

struct GroupCase {
  const char* name;
  std::vector<SiteAntenna> antennas;
  std::vector<std::uint32_t> first;
  std::vector<std::uint8_t> shared;
};

TEST(SharedPaths, EachAntennaTakesTheFirstOfItsPlaceHeightAndFrequency) {
  const GroupCase cases[] = {
      {"a mast of three sectors", {placed(1, 2, 0.03f, 900), placed(1, 2, 0.03f, 900), placed(1, 2, 0.03f, 900)},
       {0, 0, 0}, {1, 0, 0}},
      {"another height, another frequency, another x",
       {placed(1, 2, 0.03f, 900), placed(1, 2, 0.04f, 900), placed(1, 2, 0.03f, 1800), placed(1.5f, 2, 0.03f, 900)},
       {0, 1, 2, 3}, {0, 0, 0, 0}},
      {"sectors listed apart", {placed(0, 0, 0.03f, 900), placed(5, 5, 0.02f, 900), placed(0, 0, 0.03f, 900),
                                placed(5, 5, 0.02f, 900)},
       {0, 1, 0, 1}, {1, 1, 0, 0}},
      // An offset's zero keeps the sign of the place's: -0 is another place.
      {"zero and minus zero", {placed(0, 0, 0.03f, 900), placed(-0.0f, 0, 0.03f, 900)}, {0, 1}, {0, 0}},
      {"a sector switched off", {placed(0, 0, 0.03f, 900, true), placed(0, 0, 0.03f, 900), placed(0, 0, 0.03f, 900)},
       {0, 1, 1}, {0, 1, 0}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SharedPaths paths = sharedPaths(c.antennas);
    EXPECT_EQ(paths.first, c.first);
    EXPECT_EQ(paths.shared, c.shared);
  }
}

struct MapCase {
  const char* name;
  bool ridge;                 // over the ridge's DEM, else the plane
  PathLossModel plane;        // the empirical model
  TerrainModel model;
  bool visibility;
  BackHalf backHalf;
  double reach;               // km, 0 for none
  unsigned threads;
};

// A mast of three sectors, a fourth higher on it, a fifth on another
// frequency, and a mast of two sectors 2 km west (the ridge's masts).
constexpr char kSites[] =
    "0 0 0.03 0 -2 900 20 3 exemple 1\n"
    "-2 0 0.02 90 0 900 10 2 exemple 4\n"
    "0 0 0.03 120 -4 900 10 3 exemple 1\n"
    "0 0 0.03 240 -2 900 20 1 exemple 1\n"
    "0 0 0.04 60 -2 900 20 3 exemple 1\n"
    "0 0 0.03 300 -2 1800 20 3 exemple 1\n"
    "-2 0 0.02 270 -3 900 10 2 exemple 1\n";

const MapCase kMapCases[] = {
    {"plane, free space", false, PathLossModel::FreeSpace, TerrainModel::None, false, BackHalf::NegativeY, 0, 1},
    {"plane, hata-urbain, azimuth, reach", false, PathLossModel::HataUrban, TerrainModel::None, false, BackHalf::Azimuth, 1.3, 3},
    {"plane, two-ray", false, PathLossModel::TwoRay, TerrainModel::None, false, BackHalf::NegativeY, 0, 2},
    {"ridge, itm", true, PathLossModel::FreeSpace, TerrainModel::Itm, false, BackHalf::NegativeY, 0, 2},
    {"ridge, itm, reach", true, PathLossModel::FreeSpace, TerrainModel::Itm, false, BackHalf::Azimuth, 1.2, 1},
    {"ridge, deygout", true, PathLossModel::FreeSpace, TerrainModel::Deygout, false, BackHalf::NegativeY, 0, 3},
    {"ridge, free space", true, PathLossModel::FreeSpace, TerrainModel::None, false, BackHalf::NegativeY, 0, 1},
    {"ridge, hata-rural", true, PathLossModel::HataRural, TerrainModel::None, false, BackHalf::NegativeY, 0, 1},
    {"ridge, line of sight", true, PathLossModel::FreeSpace, TerrainModel::None, true, BackHalf::NegativeY, 0, 2},
};

TerrainOptions terrainOf(const MapCase& c) {
  TerrainOptions terrain;
  if (c.ridge) {
    terrain.dems = {std::string(LIAISON_TERRAIN_FIXTURES) + "/ridge"};
    terrain.origin = GeoPoint{45.5, 5.45};
  }
  return terrain;
}

struct MapCells {
  std::vector<Cell> cells, own;
  ValidityWarnings warnings{PathLossModel::FreeSpace};
};

// The map of the sites' lines, each antenna's own cells kept.
MapCells mapOf(const MapCase& c, const std::string& lines) {
  ScratchFolder dir;
  const TerrainOptions terrain = terrainOf(c);
  Scene scene;
  readScene(writeSites(dir, "sites.txt", lines.c_str()), terrain, c.plane, c.model, scene);
  std::string reason;
  scene.request.grid = *makeGrid(Zone{-3, 1, -1, 1}, c.ridge ? 0.1 : 0.05, reason);
  scene.request.mobile.z = 0.0015f;
  scene.request.choices = {c.plane, c.backHalf};
  scene.request.threads = c.threads;
  scene.request.reach = c.reach;
  scene.request.keepOwn = true;
  if (c.ridge) groundScene(terrain, c.model, c.visibility, itm::Parameters{}, scene);
  MapCells map;
  const std::size_t owned = std::size_t{scene.request.grid.width} * scene.antennas.size();
  const MapResult result = runMap(scene.request, [&](const MapRow& row) {
    map.cells.insert(map.cells.end(), row.cells, row.cells + scene.request.grid.width);
    map.own.insert(map.own.end(), row.own, row.own + owned);
  });
  map.warnings = result.warnings;
  return map;
}

TEST(SharedPathsMap, EachSectorKeepsTheCellsOfItsMapAlone) {
  const std::vector<std::string> lines = linesOf(kSites);
  for (const MapCase& c : kMapCases) {
    SCOPED_TRACE(c.name);
    const MapCells all = mapOf(c, kSites);
    const std::size_t cells = all.cells.size();
    ASSERT_EQ(all.own.size(), cells * lines.size());
    std::uint64_t defined = 0;
    // The warnings of the sectors' maps alone, ordered as the whole map's pairs.
    ValidityWarnings warnings(c.plane);
    for (std::size_t a = 0; a < lines.size(); ++a) {
      const MapCells alone = mapOf(c, lines[a]);
      warnings.merge(alone.warnings, lines.size(), a);
      ASSERT_EQ(alone.own.size(), cells);
      for (std::size_t k = 0; k < cells; ++k) {
        Cell expected = alone.own[k];
        if (expected.antenna != 0) expected.antenna = static_cast<std::uint16_t>(a + 1);
        EXPECT_TRUE(sameCell(all.own[k * lines.size() + a], expected)) << "cell " << k << ", antenna " << a + 1;
        defined += expected.antenna != 0;
      }
    }
    // The sectors' own cells are values, not all undefined.
    EXPECT_GT(defined, cells);
    std::ostringstream expected, warned;
    warnings.print(expected);
    all.warnings.print(warned);
    EXPECT_EQ(warned.str(), expected.str());
    if (c.plane != PathLossModel::FreeSpace) {
      EXPECT_NE(warned.str(), "");
    }
  }
}

// points of the sites' lines and mobiles, the rows alone.
std::string pointsOf(const MapCase& c, const std::string& lines, const std::vector<Mobile>& mobiles) {
  ScratchFolder dir;
  const TerrainOptions terrain = terrainOf(c);
  Scene scene;
  readScene(writeSites(dir, "sites.txt", lines.c_str()), terrain, c.plane, c.model, scene);
  PointsOptions options;
  options.exact = true;
  options.choices = {c.plane, c.backHalf};
  options.terrainModel = c.model;
  options.reach = c.reach;
  const itm::Parameters itm;
  options.itm = &itm;
  std::optional<Ground> ground;
  if (c.ridge) {
    std::vector<NamedPoint> named;
    for (const SiteAntenna& site : scene.antennas)
      named.push_back({"site", {site.antenna.position.x, site.antenna.position.y}, &site.source});
    for (const Mobile& mobile : mobiles)
      named.push_back({"mobile", {mobile.position.x, mobile.position.y}});
    std::ostringstream err;
    ground = loadGround(terrain, *scene.sites->frame(), boxOf(named), named, err);
    EXPECT_TRUE(ground) << err.str();
    if (!ground) return "";
    options.ground = &*ground;
  }
  std::ostringstream out, err;
  writePoints(out, err, scene.antennas, mobiles, options);
  return out.str();
}

TEST(SharedPathsPoints, EachSectorsRowsAreThoseOfItsRunAlone) {
  const std::vector<std::string> lines = linesOf(kSites);
  std::vector<Mobile> mobiles;
  for (const float x : {-2.9f, -2.0f, -1.1f, 0.0f, 0.45f, 0.9f})
    for (const float y : {-0.8f, 0.0f, 0.7f}) {
      mobiles.emplace_back();
      mobiles.back().set(Vector3(x, y, 0.0015f), 0, 0);
    }
  for (const MapCase& c : kMapCases) {
    if (c.visibility) continue;
    SCOPED_TRACE(c.name);
    const std::vector<std::string> rows = linesOf(pointsOf(c, kSites, mobiles));
    ASSERT_EQ(rows.size(), 1 + mobiles.size() * lines.size());
    for (std::size_t a = 0; a < lines.size(); ++a) {
      const std::vector<std::string> alone = linesOf(pointsOf(c, lines[a], mobiles));
      ASSERT_EQ(alone.size(), 1 + mobiles.size());
      for (std::size_t m = 0; m < mobiles.size(); ++m) {
        // The antenna's number, the fifth field, is 1 alone.
        std::string expected = alone[1 + m];
        std::size_t field = 0;
        for (int comma = 0; comma < 4; ++comma) field = expected.find(',', field) + 1;
        expected.replace(field, expected.find(',', field) - field, std::to_string(a + 1));
        EXPECT_EQ(rows[1 + m * lines.size() + a], expected);
      }
    }
  }
}

}  // namespace
}  // namespace liaison
