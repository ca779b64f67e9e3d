// A lot's tiles: whole cells of the one grid, the last of a row or column
// what is left, each with every antenna switched on that reaches one of
// its cells (and the nearest when none does); a plan read back from its
// text is the same plan.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/lot_plan.h"
#include "coverage/reach_index.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

struct LayoutCase {
  const char* name;
  Zone zone;
  double step;
  std::uint32_t side;
  // The tiles' first rows and columns, worked by hand, and the grid's size.
  std::vector<std::uint32_t> rowStarts, columnStarts;
  std::uint32_t width, height;
};

const LayoutCase kLayouts[] = {
    {"partial last tiles", {-3.1, 4.2, -2.95, 4.35}, 0.25, 8, {0, 8, 16, 24}, {0, 8, 16, 24}, 30, 30},
    {"exact tiles", {0, 4, 0, 2}, 0.5, 2, {0, 2}, {0, 2, 4, 6}, 8, 4},
    {"one tile", {0, 1, 0, 1}, 0.1, 50, {0}, {0}, 10, 10},
    {"one cell a tile", {0, 0.3, 0, 0.2}, 0.1, 1, {0, 1}, {0, 1, 2}, 3, 2},
};

TEST(LotTiles, WholeCellsOfTheOneGrid) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    std::string reason;
    const Grid grid = *makeGrid(c.zone, c.step, reason);
    ASSERT_EQ(grid.width, c.width);
    ASSERT_EQ(grid.height, c.height);
    std::vector<SiteAntenna> antennas(1);
    const std::vector<MapWindow> tiles = lotTiles(grid, c.side, antennas, 0);
    ASSERT_EQ(tiles.size(), c.rowStarts.size() * c.columnStarts.size());
    std::size_t k = 0;
    for (std::size_t r = 0; r < c.rowStarts.size(); ++r)
      for (std::size_t col = 0; col < c.columnStarts.size(); ++col, ++k) {
        const MapWindow& tile = tiles[k];
        EXPECT_EQ(tile.r0, c.rowStarts[r]);
        EXPECT_EQ(tile.r1, r + 1 < c.rowStarts.size() ? c.rowStarts[r + 1] : c.height);
        EXPECT_EQ(tile.c0, c.columnStarts[col]);
        EXPECT_EQ(tile.c1, col + 1 < c.columnStarts.size() ? c.columnStarts[col + 1] : c.width);
        EXPECT_EQ(tile.antennas, std::vector<std::size_t>{0});
      }
  }
}

TEST(LotTiles, EveryAntennaThatReachesACellOfTheTile) {
  // A row of antennas 1 km apart along y = 0.3, every third switched off.
  std::vector<SiteAntenna> antennas(12);
  for (std::size_t a = 0; a < antennas.size(); ++a) {
    antennas[a].antenna.position.x = static_cast<float>(-5.5 + double(a));
    antennas[a].antenna.position.y = 0.3f;
    antennas[a].off = a % 3 == 2;
  }
  std::string reason;
  const Grid grid = *makeGrid({-6, 6, -6, 6}, 0.1, reason);
  const double reach = 1.3;
  const std::vector<MapWindow> tiles = lotTiles(grid, 17, antennas, reach);
  std::size_t fewer = 0, nearestOnly = 0;
  for (const MapWindow& tile : tiles) {
    std::vector<bool> listed(antennas.size(), false);
    for (const std::size_t a : tile.antennas) {
      ASSERT_LT(a, antennas.size());
      EXPECT_FALSE(antennas[a].off) << a;
      listed[a] = true;
    }
    bool any = false;
    for (std::uint32_t r = tile.r0; r < tile.r1; ++r)
      for (std::uint32_t c = tile.c0; c < tile.c1; ++c)
        for (std::size_t a = 0; a < antennas.size(); ++a)
          if (!antennas[a].off && withinReach(grid.x[c] - antennas[a].antenna.position.x,
                                              grid.y(r) - antennas[a].antenna.position.y, reach)) {
            EXPECT_TRUE(listed[a]) << "tile at " << tile.r0 << ", " << tile.c0 << ": antenna " << a;
            any = true;
          }
    if (!any) {
      // None reaches it: the nearest one alone, which computes nothing there.
      EXPECT_EQ(tile.antennas.size(), 1u);
      ++nearestOnly;
    }
    fewer += tile.antennas.size() < 8;
  }
  // The reach cuts the antennas of most tiles, and leaves some with none.
  EXPECT_GT(fewer, tiles.size() / 2);
  EXPECT_GT(nearestOnly, 0u);
}

TEST(LotPlan, ReadBackFromItsFile) {
  ScratchFolder dir;
  LotPlan plan;
  plan.antennasPath = "/a/sites.txt";
  plan.words = {"--terrain", "/a/mnt", "--pas", "0.1", "--zone", "-4,4,-3,4"};
  plan.zone = Zone{-4.1, 4.3000000000000007, -3, 4};
  plan.step = 0.1;
  plan.width = 84;
  plan.height = 70;
  plan.tileCells = 20;
  plan.tiles = {{0, 20, 0, 20, {0, 2}}, {0, 20, 20, 40, {1}}};
  plan.antennaCount = 3;
  plan.off = {2};
  // Floats that a double's shortest digits would not give back as floats.
  plan.positions = {{0.1f, -2.3f}, {1.0f / 3, 7}, {0, 0}};
  plan.overGround = true;
  plan.latitude = 45.5;
  plan.longitude = 5.45;
  plan.digests = {"aa", {{"/a/exemple.txt", "bb"}}, {{"/a/mnt/N45E005.hgt", "cc"}}, "dd"};
  std::ofstream(dir / "lot.json") << planText(plan);
  std::string problem;
  const std::optional<LotPlan> read = readPlan(dir.path().string(), problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(planText(*read), planText(plan));
  EXPECT_EQ(planDigest(*read), planDigest(plan));
  EXPECT_EQ(read->zone.xMax, 4.3000000000000007);
  EXPECT_EQ(read->positions, plan.positions);
  // A tile beyond the grid is no plan.
  LotPlan beyond = plan;
  beyond.tiles[1].c1 = 99;
  std::ofstream(dir / "lot.json") << planText(beyond);
  EXPECT_FALSE(readPlan(dir.path().string(), problem));
  EXPECT_NE(problem.find("plan illisible"), std::string::npos) << problem;
}

}  // namespace
}  // namespace liaison
