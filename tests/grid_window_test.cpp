// A window of a map's grid holds the same cells as the whole grid, to the
// bit: its centres are the whole grid's, and a map run over the window
// gives the whole map's cells there, whatever the model, with reach or
// without; the last windows of a side hold what is left of it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/format.h"
#include "coverage/map_run.h"
#include "map_scene.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

struct ModelCase {
  const char* name;
  PathLossModel model;
  double reach;  // km, 0 without
};

const ModelCase kModels[] = {
    {"free space", PathLossModel::FreeSpace, 0},
    {"hata, urban", PathLossModel::HataUrban, 0},
    {"two rays, reach", PathLossModel::TwoRay, 2.5},
    {"free space, reach", PathLossModel::FreeSpace, 1.5},
};

struct WindowCase {
  std::uint32_t r0, r1, c0, c1;
};

// The zone's 7.3 km at 0.25 km make 30 cells, the last of them partial;
// windows of 8 cells leave 6 in the last.
const Zone kZone{-3.1, 4.2, -2.95, 4.35};
constexpr double kStep = 0.25;
const WindowCase kWindows[] = {
    {0, 8, 0, 8}, {8, 16, 8, 16}, {24, 30, 24, 30}, {0, 30, 24, 30}, {24, 30, 0, 30},
    {29, 30, 29, 30}, {0, 30, 0, 30}, {3, 17, 11, 12},
};

const char* const kSites =
    "-1.2 0.7 0.03 40 -2 900 20 3 exemple 1\n"
    "2.9 3.1 0.025 200 0 1800 10 2 exemple 3\n"
    "0.4 -2 0.04 310 -4 450 15 1 exemple 2\n";

std::vector<Cell> cellsOver(Scene& scene, const Grid& grid) {
  scene.request.grid = grid;
  std::vector<Cell> cells;
  runMap(scene.request, [&](const MapRow& row) {
    cells.insert(cells.end(), row.cells, row.cells + grid.width);
  });
  return cells;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(GridWindow, CentresAreTheWholeGridsToTheBit) {
  std::string reason;
  const Grid whole = *makeGrid(kZone, kStep, reason);
  ASSERT_EQ(whole.width, 30u);
  ASSERT_EQ(whole.height, 30u);
  for (const WindowCase& w : kWindows) {
    SCOPED_TRACE(format("rows %u-%u, columns %u-%u", w.r0, w.r1, w.c0, w.c1));
    const Grid window = gridWindow(whole, w.r0, w.r1, w.c0, w.c1);
    ASSERT_EQ(window.width, w.c1 - w.c0);
    ASSERT_EQ(window.height, w.r1 - w.r0);
    for (std::uint32_t i = 0; i < window.width; ++i)
      EXPECT_TRUE(sameBits(window.x[i], whole.x[w.c0 + i])) << i;
    for (std::uint32_t r = 0; r < window.height; ++r)
      EXPECT_TRUE(sameBits(window.y(r), whole.y(w.r0 + r))) << r;
    // A window of a window is a window of the whole.
    const Grid inner = gridWindow(window, window.height - 1, window.height, 0, 1);
    EXPECT_TRUE(sameBits(inner.y(0), whole.y(w.r1 - 1)));
    EXPECT_TRUE(sameBits(inner.x[0], whole.x[w.c0]));
    // Its zone is its cells' own: the whole's edges, whole cells in.
    EXPECT_DOUBLE_EQ(window.zone.xMin, kZone.xMin + w.c0 * kStep);
    EXPECT_DOUBLE_EQ(window.zone.yMax, kZone.yMax - w.r0 * kStep);
    EXPECT_DOUBLE_EQ(window.zone.yMin, kZone.yMax - w.r1 * kStep);
  }
}

TEST(GridWindow, MapOverAWindowIsTheWholeMapsCells) {
  for (const ModelCase& m : kModels) {
    SCOPED_TRACE(m.name);
    ScratchFolder dir;
    Scene scene;
    readScene(writeSites(dir, "sites.txt", kSites), TerrainOptions{}, m.model, TerrainModel::None,
              scene);
    scene.request.choices.model = m.model;
    scene.request.mobile.z = 0.0015f;
    scene.request.reach = m.reach;
    scene.request.threads = 2;
    std::string reason;
    const Grid whole = *makeGrid(kZone, kStep, reason);
    const std::vector<Cell> all = cellsOver(scene, whole);
    ASSERT_EQ(all.size(), std::size_t{whole.width} * whole.height);
    for (const WindowCase& w : kWindows) {
      SCOPED_TRACE(format("rows %u-%u, columns %u-%u", w.r0, w.r1, w.c0, w.c1));
      const std::vector<Cell> part = cellsOver(scene, gridWindow(whole, w.r0, w.r1, w.c0, w.c1));
      ASSERT_EQ(part.size(), std::size_t{w.r1 - w.r0} * (w.c1 - w.c0));
      std::size_t k = 0, defined = 0;
      for (std::uint32_t r = w.r0; r < w.r1; ++r)
        for (std::uint32_t c = w.c0; c < w.c1; ++c, ++k) {
          const Cell& expected = all[std::size_t{r} * whole.width + c];
          EXPECT_TRUE(sameBits(part[k].power, expected.power)) << r << ", " << c;
          EXPECT_EQ(part[k].antenna, expected.antenna) << r << ", " << c;
          EXPECT_EQ(part[k].undefined, expected.undefined) << r << ", " << c;
          defined += expected.antenna != 0;
        }
      if (m.reach == 0) {
        EXPECT_EQ(defined, part.size());
      }
    }
  }
}

}  // namespace
}  // namespace liaison
