// Reach: the antennas a cell finds through the index are those a filter
// over every antenna keeps, and a map with reach is, cell for cell and
// bit for bit, each antenna's own map without reach, its cells beyond
// reach dropped, combined by the best server's rule; its own cells kept,
// those beyond reach are marked so.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/format.h"
#include "coverage/map_run.h"
#include "coverage/reach_index.h"
#include "map_scene.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

// A small linear congruential generator (Knuth's MMIX constants): the same
// spread of antennas on every machine.
struct Spread {
  std::uint64_t state;
  double next(double low, double high) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return low + (high - low) * static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

std::vector<SiteAntenna> spreadAntennas(std::size_t count, double half, std::uint64_t seed) {
  Spread spread{seed};
  std::vector<SiteAntenna> antennas(count);
  for (SiteAntenna& site : antennas) {
    site.antenna.position.x = static_cast<float>(spread.next(-half, half));
    site.antenna.position.y = static_cast<float>(spread.next(-half, half));
  }
  return antennas;
}

struct IndexCase {
  const char* name;
  std::size_t antennas;
  double spreadHalf;  // km: antennas within [-h, h] in x and y
  Zone zone;
  double step;
  double reach;       // km
};

const IndexCase kIndexCases[] = {
    {"reach of a few cells", 300, 12, {-10, 10, -10, 10}, 0.25, 1.5},
    {"antennas outside the zone", 200, 30, {-10, 10, -10, 10}, 0.5, 4},
    {"reach beyond the zone", 50, 10, {-3, 2, -1, 4}, 0.1, 40},
    {"bins wider than the reach", 400, 200, {-200, 200, -200, 200}, 0.5, 0.1},
    {"one column", 60, 5, {0, 0.1, -5, 5}, 0.1, 0.7},
};

TEST(ReachIndex, CellsFindTheAntennasOfAFilterOverEveryOne) {
  for (const IndexCase& c : kIndexCases) {
    SCOPED_TRACE(c.name);
    const std::vector<SiteAntenna> antennas = spreadAntennas(c.antennas, c.spreadHalf, 29);
    std::string reason;
    const std::optional<Grid> grid = makeGrid(c.zone, c.step, reason);
    ASSERT_TRUE(grid) << reason;
    const ReachIndex index(antennas, c.reach, *grid);
    std::vector<std::uint32_t> found, filtered;
    std::uint64_t pairs = 0;
    for (std::uint32_t row = 0; row < grid->height; ++row)
      for (std::uint32_t i = 0; i < grid->width; ++i) {
        const double x = grid->x[i], y = grid->y(row);
        filtered.clear();
        for (std::size_t a = 0; a < antennas.size(); ++a) {
          const Vector3& at = antennas[a].antenna.position;
          if (withinReach(x - at.x, y - at.y, c.reach)) filtered.push_back(static_cast<std::uint32_t>(a));
        }
        index.reaching(x, y, found);
        ASSERT_EQ(found, filtered) << "cell " << i << ", " << row;
        pairs += found.size();
      }
    // Some cells reach antennas, so the comparison is not of empty lists.
    EXPECT_GT(pairs, 0u);
  }
}

struct MapCase {
  const char* name;
  bool ridge;          // over the ridge's DEM, else the plane
  TerrainModel model;
  bool visibility;
  double reach;        // km
  unsigned threads;
};

// 40 antennas spread over 20 km on the plane; the ridge's two masts 2 km
// apart, in its frame, with a zone inside its DEM.
const MapCase kMapCases[] = {
    {"plane, free space", false, TerrainModel::None, false, 3, 3},
    {"ridge, itm", true, TerrainModel::Itm, false, 1.2, 2},
    {"ridge, line of sight", true, TerrainModel::None, true, 1.2, 1},
};

std::string sitesText(const MapCase& c) {
  if (c.ridge) return "0 0 0.03 0 0 900 20 3 exemple 4\n-2 0 0.02 90 0 900 10 2 exemple 4\n";
  std::string text;
  Spread spread{7};
  for (int a = 0; a < 40; ++a)
    text += format("%.3f %.3f 0.03 %.0f -2 900 20 3 exemple 1\n", spread.next(-10, 10),
                   spread.next(-10, 10), spread.next(0, 360));
  return text;
}

Zone zoneOf(const MapCase& c) { return c.ridge ? Zone{-2, 1, -1, 1} : Zone{-10, 10, -10, 10}; }

// The map of the sites' lines, with reach when given above 0: each cell;
// the tally, the antennas' positions in the frame and their own cells
// (kept by the run) when asked.
std::vector<Cell> cellsOf(const MapCase& c, const std::string& lines, double reach,
                          MapTally* tally = nullptr, std::vector<Vector3>* positions = nullptr,
                          std::vector<Cell>* own = nullptr) {
  ScratchFolder dir;
  TerrainOptions terrain;
  if (c.ridge) {
    terrain.dems = {std::string(LIAISON_TERRAIN_FIXTURES) + "/ridge"};
    terrain.origin = GeoPoint{45.5, 5.45};
  }
  Scene scene;
  readScene(writeSites(dir, "sites.txt", lines.c_str()), terrain, PathLossModel::FreeSpace,
            c.model, scene);
  std::string reason;
  scene.request.grid = *makeGrid(zoneOf(c), c.ridge ? 0.1 : 0.25, reason);
  scene.request.mobile.z = 0.0015f;
  scene.request.threads = c.threads;
  scene.request.reach = reach;
  scene.request.keepOwn = own != nullptr;
  if (c.ridge) groundScene(terrain, c.model, c.visibility, itm::Parameters{}, scene);
  std::vector<Cell> cells;
  const MapResult result = runMap(scene.request, [&](const MapRow& row) {
    cells.insert(cells.end(), row.cells, row.cells + scene.request.grid.width);
    const std::size_t owned = std::size_t{scene.request.grid.width} * scene.antennas.size();
    if (own) own->insert(own->end(), row.own, row.own + owned);
  });
  if (tally) *tally = result.tally;
  if (positions)
    for (const SiteAntenna& site : scene.antennas) positions->push_back(site.antenna.position);
  return cells;
}

TEST(ReachMap, EqualsEachAntennasOwnMapCutAtItsReach) {
  for (const MapCase& c : kMapCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = linesOf(sitesText(c));
    MapTally tally;
    std::vector<Vector3> at;
    const std::vector<Cell> cells = cellsOf(c, sitesText(c), c.reach, &tally, &at);
    ASSERT_EQ(at.size(), lines.size());
    // The same run keeping each antenna's own cells.
    std::vector<Cell> kept;
    const std::vector<Cell> keeping = cellsOf(c, sitesText(c), c.reach, nullptr, nullptr, &kept);
    ASSERT_EQ(kept.size(), cells.size() * lines.size());
    std::vector<std::vector<Cell>> own;
    for (const std::string& line : lines) own.push_back(cellsOf(c, line, 0));
    std::string reason;
    const Grid grid = *makeGrid(zoneOf(c), c.ridge ? 0.1 : 0.25, reason);
    ASSERT_EQ(cells.size(), std::size_t{grid.width} * grid.height);
    std::uint64_t beyond = 0, served = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const double x = grid.x[k % grid.width], y = grid.y(static_cast<std::uint32_t>(k / grid.width));
      std::vector<Cell> pairs;
      for (std::size_t a = 0; a < lines.size(); ++a) {
        Cell pair = own[a][k];
        if (pair.antenna != 0) pair.antenna = static_cast<std::uint16_t>(a + 1);
        if (!withinReach(x - at[a].x, y - at[a].y, c.reach)) pair = {NAN, 0, kBeyondReach};
        pairs.push_back(pair);
      }
      bool servedWithout = false;
      const Cell expected = bestServer(pairs.data(), pairs.size(), c.visibility, servedWithout);
      EXPECT_TRUE(sameCell(cells[k], expected)) << k;
      EXPECT_TRUE(sameCell(keeping[k], expected)) << k;
      for (std::size_t a = 0; a < lines.size(); ++a)
        EXPECT_TRUE(sameCell(kept[k * lines.size() + a], pairs[a])) << k << ", antenna " << a + 1;
      beyond += expected.undefined == kBeyondReach;
      served += expected.antenna != 0;
    }
    EXPECT_EQ(tally.beyondReach, beyond);
    // Cells of both kinds: the reach cuts the map.
    EXPECT_GT(beyond, 0u);
    EXPECT_GT(served, 0u);
  }
}

}  // namespace
}  // namespace liaison
