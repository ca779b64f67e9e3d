// The ground a server reads once: a map's region cut from the samples of
// the whole DEM against the same region read from the DEM, sample for
// sample and height for height, bit for bit, for whole metres and floats;
// with a frame-to-DEM transformation made once and shared, the same; a
// box beyond the samples kept is refused.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/dem.h"
#include "terrain/frame.h"

namespace liaison {
namespace {

const std::string kFixtures = LIAISON_TERRAIN_FIXTURES;

struct Case {
  const char* name;
  std::string dem;
  GeoPoint origin;
  FrameBox box;  // km of the frame centred on origin
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(KeptGround, RegionCutFromTheWholeDemIsTheRegionRead) {
  const Case cases[] = {
      {"shipped relief, int16", std::string(LIAISON_SOURCE_DIR) + "/data/relief.tif",
       {45.2333, 5.0917}, {-5.0011, 11.2011, -12.4011, 3.8011}},
      {"shipped relief, off centre", std::string(LIAISON_SOURCE_DIR) + "/data/relief.tif",
       {45.2333, 5.0917}, {2.3, 9.75, -20.1, -3.3}},
      {"ridge tile", kFixtures + "/ridge", {45.5, 5.45}, {-3.001, 1.001, -1.001, 1.501}},
      {"plateau, float", kFixtures + "/plateau_float32.tif", {45.5, 5.5}, {-2.2, 2.7, -1.9, 3.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    std::optional<Frame> frame = Frame::centredOn(c.origin, problem);
    ASSERT_TRUE(frame) << problem;
    std::optional<Dem> dem = Dem::open({c.dem}, problem);
    ASSERT_TRUE(dem) << problem;
    const std::optional<TerrainRegion> read = TerrainRegion::load(*dem, *frame, c.box, problem);
    ASSERT_TRUE(read) << problem;
    const std::optional<TerrainRegion> whole = TerrainRegion::loadWhole(*dem, *frame, problem);
    ASSERT_TRUE(whole) << problem;
    EXPECT_EQ(whole->sampleCount(), dem->width() * dem->height());
    // Cut with a transformation of its own, and with one made once and
    // shared, as the planner's clicks cut theirs.
    std::optional<CrsTransform> made = dem->transformFrom(*frame, problem);
    ASSERT_TRUE(made) << problem;
    const auto toDem = std::make_shared<const CrsTransform>(std::move(*made));
    const std::optional<TerrainRegion> own = TerrainRegion::load(*dem, *frame, c.box, problem, &*whole);
    ASSERT_TRUE(own) << problem;
    const std::optional<TerrainRegion> shared =
        TerrainRegion::load(*dem, *frame, c.box, problem, &*whole, toDem);
    ASSERT_TRUE(shared) << problem;
    std::size_t differ = 0, grounds = 0;
    constexpr int kSteps = 97;
    for (const TerrainRegion* cut : {&*own, &*shared}) {
      ASSERT_EQ(cut->sampleCount(), read->sampleCount());
      EXPECT_EQ(cut->sampleKind(), read->sampleKind());
      // Every sample of the window, then the ground at points all over the box.
      const std::int64_t width = read->windowWidth();
      for (std::int64_t k = 0; k < read->sampleCount(); ++k)
        differ += !sameBits(cut->sampleAt(k % width, k / width), read->sampleAt(k % width, k / width)) &&
                  !(std::isnan(cut->sampleAt(k % width, k / width)) && std::isnan(read->sampleAt(k % width, k / width)));
      grounds = 0;
      for (int j = 0; j <= kSteps; ++j)
        for (int i = 0; i <= kSteps; ++i) {
          const FramePoint p{c.box.xMin + (c.box.xMax - c.box.xMin) * i / kSteps,
                             c.box.yMin + (c.box.yMax - c.box.yMin) * j / kSteps};
          const double a = cut->groundAt(p), b = read->groundAt(p);
          differ += !sameBits(a, b) && !(std::isnan(a) && std::isnan(b));
          grounds += !std::isnan(b);
        }
    }
    // The extent's check: the same answers with the shared transformation;
    // the box's corners within, a point 1000 km away outside.
    const std::vector<FramePoint> points = {{c.box.xMin, c.box.yMin}, {c.box.xMax, c.box.yMax}, {1000, 0}};
    const std::vector<bool> expected = {false, false, true};
    EXPECT_EQ(dem->outsideEach(*frame, points), expected);
    EXPECT_EQ(dem->outsideEach(*frame, points, toDem.get()), expected);
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(grounds, std::size_t{kSteps * kSteps / 2});
    // The whole DEM's store has no ground of its own.
    EXPECT_TRUE(std::isnan(whole->groundAt({0, 0})));
  }
}

TEST(KeptGround, BoxBeyondTheSamplesKeptIsRefused) {
  std::string problem;
  std::optional<Frame> frame = Frame::centredOn({45.2333, 5.0917}, problem);
  ASSERT_TRUE(frame) << problem;
  std::optional<Dem> dem = Dem::open({std::string(LIAISON_SOURCE_DIR) + "/data/relief.tif"}, problem);
  ASSERT_TRUE(dem) << problem;
  const std::optional<TerrainRegion> kept = TerrainRegion::load(*dem, *frame, {-2, 2, -2, 2}, problem);
  ASSERT_TRUE(kept) << problem;
  EXPECT_TRUE(TerrainRegion::load(*dem, *frame, {-1, 1, -1.5, 0.5}, problem, &*kept)) << problem;
  EXPECT_FALSE(TerrainRegion::load(*dem, *frame, {-1, 3, -1, 1}, problem, &*kept));
  EXPECT_NE(problem.find("la zone sort du terrain lu au depart"), std::string::npos) << problem;
}

}  // namespace
}  // namespace liaison
