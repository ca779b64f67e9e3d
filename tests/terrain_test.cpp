// The terrain library on analytic elevation models (tests/terrain/
// make_fixtures.py): every expected figure is worked by hand from the
// models' definitions, or is a published geodesic figure.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gdal.h>
#include <gtest/gtest.h>

#include "terrain/band_heights.h"
#include "terrain/dem.h"
#include "terrain/deygout.h"
#include "terrain/frame.h"
#include "terrain/geometry.h"
#include "terrain/profile.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

const std::string kFixtures = LIAISON_TERRAIN_FIXTURES;

Frame frameAt(double latitude, double longitude) {
  std::string problem;
  std::optional<Frame> frame = Frame::centredOn({latitude, longitude}, problem);
  EXPECT_TRUE(frame) << problem;
  return std::move(*frame);
}

FramePoint at(const Frame& frame, double latitude, double longitude) {
  std::string problem;
  const std::optional<FramePoint> p = frame.fromGeographic({latitude, longitude}, problem);
  EXPECT_TRUE(p) << problem;
  return p.value_or(FramePoint{});
}

Dem openDem(const std::vector<std::string>& paths) {
  std::string problem;
  std::optional<Dem> dem = Dem::open(paths, problem);
  EXPECT_TRUE(dem) << problem;
  return std::move(*dem);
}

TerrainRegion loadRegion(const Dem& dem, const Frame& frame, FrameBox box) {
  std::string problem;
  std::optional<TerrainRegion> region = TerrainRegion::load(dem, frame, box, problem);
  EXPECT_TRUE(region) << problem;
  return std::move(*region);
}

// A position in a 3" tile N45E005: sample (row, column) stands at
// latitude 46 - row / 1200, longitude 5 + column / 1200.
GeoPoint tilePoint(double row, double column) { return {46 - row / 1200, 5 + column / 1200}; }

TEST(TerrainFrame, PublishedGeodesicFigures) {
  // From 0 N, 0 E: along the equator, a = 6378137 m a radian (the
  // equator is a geodesic), and to the pole the quarter meridian of
  // WGS84, 10001965.729 m.
  const Frame frame = frameAt(0, 0);
  const FramePoint east = at(frame, 0, 2.7);
  EXPECT_NEAR(east.x, 6378.137 * 2.7 * 3.14159265358979323846 / 180, 1e-6);
  EXPECT_NEAR(east.y, 0, 1e-9);
  const FramePoint pole = at(frame, 90, 0);
  EXPECT_NEAR(pole.x, 0, 1e-9);
  EXPECT_NEAR(pole.y, 10001.965729, 1e-6);
  // Lambert-93's origin, 46.5 N 3 E, is E 700000 N 6600000 by definition.
  const Frame france = frameAt(46.5, 3);
  std::string problem;
  const std::optional<CrsToFrame> lambert = CrsToFrame::create("EPSG:2154", france, problem);
  ASSERT_TRUE(lambert) << problem;
  const std::optional<FramePoint> origin = (*lambert)(700000, 6600000, problem);
  ASSERT_TRUE(origin) << problem;
  EXPECT_NEAR(origin->x, 0, 1e-6);
  EXPECT_NEAR(origin->y, 0, 1e-6);
  EXPECT_EQ(france.projString(), "+proj=aeqd +lat_0=46.5 +lon_0=3 +datum=WGS84 +units=m");
}

TEST(TerrainFrame, RoundTripAndRanges) {
  const Frame frame = frameAt(45.25, 5.75);
  for (const FramePoint p : {FramePoint{0, 0}, FramePoint{-212.1, 212.1}, FramePoint{300, 0},
                             FramePoint{0.001, -299.9}}) {
    const std::optional<GeoPoint> g = frame.toGeographic(p);
    ASSERT_TRUE(g);
    const FramePoint back = at(frame, g->latitude, g->longitude);
    EXPECT_NEAR(back.x, p.x, 1e-9);  // km: a micrometre
    EXPECT_NEAR(back.y, p.y, 1e-9);
  }
  std::string problem;
  EXPECT_FALSE(frame.fromGeographic({95, 5}, problem));
  EXPECT_EQ(problem, "latitude 95 hors de [-90, 90]");
  EXPECT_FALSE(frame.fromGeographic({45, 190}, problem));
  EXPECT_EQ(problem, "longitude 190 hors de [-180, 180]");
  EXPECT_FALSE(Frame::centredOn({-91, 0}, problem));
  EXPECT_TRUE(withinFrameRange({180, 240}, "l'antenne 1", problem));  // 300 km exactly
  EXPECT_FALSE(withinFrameRange({190, 240}, "l'antenne 1", problem));
  EXPECT_EQ(problem, "l'antenne 1 a 306.1 km de l'origine du repere (300 km au plus)");
  EXPECT_FALSE(CrsToFrame::create("EPSG:999999", frame, problem));
}

// wide_columns.tif and wide_rows.tif: samples every 0.01 degree from
// 50 N, 0 E, their heights their column and their row; the frame's whole
// range from 45 N, 5 E.  PROJ's exact position of a frame point is column
// = 100 longitude, row = 100 (50 - latitude); a sample is 1111.95 m north
// to south and that times cos(latitude) west to east.
class TerrainWideGrid : public testing::Test {
 protected:
  TerrainWideGrid()
      : frame_(frameAt(45, 5)),
        columnsDem_(openDem({kFixtures + "/wide_columns.tif"})),
        rowsDem_(openDem({kFixtures + "/wide_rows.tif"})),
        columns_(loadRegion(columnsDem_, frame_, {-300, 300, -300, 300})),
        rows_(loadRegion(rowsDem_, frame_, {-300, 300, -300, 300})) {
    std::string problem;
    exact_ = CrsTransform::between(frame_.crs(), "EPSG:4326", problem);
    EXPECT_TRUE(exact_) << problem;
  }
  // The distance in metres between a grid position and PROJ's position of
  // the frame point.
  double error(FramePoint p, SamplePosition s) {
    double lon = p.x * 1000, lat = p.y * 1000;
    EXPECT_TRUE(exact_->forward(&lon, &lat, 1));
    const double north = (s.row - 100 * (50 - lat)) * 1111.95;
    const double east = (s.column - 100 * lon) * 1111.95 * std::cos(lat * 3.14159265358979 / 180);
    return std::hypot(north, east);
  }
  Frame frame_;
  Dem columnsDem_, rowsDem_;
  TerrainRegion columns_, rows_;
  std::optional<CrsTransform> exact_;
};

TEST_F(TerrainWideGrid, LatticePositionsStayWithinCentimetresOfProj) {
  double worst = 0;
  for (double y = -299.95; y < 300; y += 6.37)
    for (double x = -299.95; x < 300; x += 6.37)
      if (std::hypot(x, y) <= kFrameRangeKm) {
        worst = std::max(worst, error({x, y}, columns_.samplePosition({x, y})));
        // The heights give the same position back.
        worst = std::max(worst, error({x, y}, {columns_.groundAt({x, y}), rows_.groundAt({x, y})}));
      }
  std::cout << "lattice position error, at most: " << worst << " m\n";
  EXPECT_LT(worst, 0.05);
}

TEST_F(TerrainWideGrid, ProfilePointsStayWithinCentimetresOfProj) {
  // Long paths across the frame, and a short one far out.
  double worst = 0;
  std::string problem;
  std::vector<double> column, row;
  for (const auto& [a, b] : {std::pair{FramePoint{-250, -150}, FramePoint{240, 160}},
                             std::pair{FramePoint{0, 299}, FramePoint{10, -299}},
                             std::pair{FramePoint{200, 200}, FramePoint{201, 199}}}) {
    const std::optional<ProfileLayout> layout = profileLayout(a, b, 90, problem);
    column.resize(static_cast<std::size_t>(layout->intervals + 1));
    row.resize(column.size());
    ASSERT_EQ(fillProfile(columns_, a, b, *layout, column.data()), -1);
    ASSERT_EQ(fillProfile(rows_, a, b, *layout, row.data()), -1);
    for (std::int64_t i = 0; i <= layout->intervals; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(layout->intervals);
      const auto k = static_cast<std::size_t>(i);
      worst = std::max(worst, error({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, {column[k], row[k]}));
    }
  }
  std::cout << "profile position error, at most: " << worst << " m\n";
  EXPECT_LT(worst, 0.05);
}

TEST(TerrainRegion, GroundHeightsWorkedByHand) {
  const struct {
    const char* model;
    double row, column;  // in the tile N45E005
    double metres;
  } cases[] = {
      {"plateau", 600, 100, 300},      // the plain
      {"plateau", 100, 100, 300},      // the checkerboard's samples: 300 + 100 (r % 2) + 10 (c % 2)
      {"plateau", 101, 100, 400},
      {"plateau", 100, 101, 310},
      {"plateau", 101, 101, 410},
      {"plateau", 100.5, 100.5, 355},  // the mean of the four
      {"plateau", 100.25, 100.5, 330}, // 305 + 0.25 (405 - 305)
      {"plateau", 100.5, 100.2, 352},  // 302 + 0.5 (402 - 302)
      {"ridge", 300, 600, 400},        // on the ridge
      {"ridge", 300, 605.5, 250},      // half way down its eastern side
      {"ridge", 300, 610, 100},
      {"cone", 600, 600, 1000},        // the summit
      {"cone", 603, 604, 990},         // 1000 - 2 x 5 samples
      {"cone", 603.5, 604, 989.5},     // 990 + 0.5 (989 - 990): sample (604, 604) is
                                       // 1000 - 2 sqrt(32) = 988.69, rounded to 989
  };
  const Frame frame = frameAt(45.5, 5.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.row) + " " + std::to_string(c.column));
    const Dem dem = openDem({kFixtures + "/" + c.model});
    const TerrainRegion region = loadRegion(dem, frame, {-35, 35, -20, 50});
    const GeoPoint g = tilePoint(c.row, c.column);
    // 0.02 m: the lattice's few centimetres of position on slopes of up
    // to 100 m a sample (86 m) of the checkerboard.
    EXPECT_NEAR(region.groundAt(at(frame, g.latitude, g.longitude)), c.metres, 0.05);
  }
}

// A point is on the DEM from its first samples' centres to its last's:
// the 3" tile N45E005 has its samples from 5 E to 6 E and from 46 N to
// 45 N, and nothing to interpolate a quarter sample (some 20 m) past
// either end, where its pixels still reach.
TEST(TerrainRegion, OnTheDemUpToItsOuterSamples) {
  const Frame frame = frameAt(45.5, 5.5);
  const Dem plateau = openDem({kFixtures + "/plateau"});
  const struct {
    double row, column;
    bool outside;
  } cases[] = {{600, 0.25, false},    {600, -0.25, true},   {600, 1199.75, false},
               {600, 1200.25, true},  {0.25, 600, false},   {-0.25, 600, true},
               {1199.75, 600, false}, {1200.25, 600, true}};
  std::vector<FramePoint> points;
  for (const auto& c : cases) {
    const GeoPoint g = tilePoint(c.row, c.column);
    points.push_back(at(frame, g.latitude, g.longitude));
  }
  const std::vector<bool> outside = plateau.outsideEach(frame, points);
  ASSERT_EQ(outside.size(), std::size(cases));
  for (std::size_t i = 0; i < outside.size(); ++i)
    EXPECT_EQ(outside[i], cases[i].outside) << cases[i].row << ' ' << cases[i].column;
}

// An integer band is held as int16, and gives the ground of the same
// samples held as float to the last bit, voids where they are: a height
// of -32768 m that is not the band's own void (clash_int16.tif) is one
// too, below any ground, as int16 and as float.
TEST(TerrainRegion, IntegerSamplesGiveTheGroundOfTheirFloatCopy) {
  using Kind = TerrainRegion::SampleKind;
  const struct {
    const char* integer;
    const char* real;
    double latitude, longitude;  // the frame's origin
    FrameBox box;
    TerrainRegion::SampleKind integerKind;
    double firstRow, firstColumn, lastRow, lastColumn;  // the points' span, in the tile
    bool voids;                                         // whether the span meets one
  } cases[] = {
      // The checkerboard alone, then with the void of 3 x 3 samples at the centre.
      {"plateau", "plateau_float32.tif", 46 - 100.0 / 1200, 5 + 100.0 / 1200, {-3, 3, -3, 3},
       Kind::WholeMetres, 95, 95, 115, 115, false},
      {"plateau", "plateau_float32.tif", 45.5, 5.5, {-35, 35, -20, 50},
       Kind::WholeMetresWithVoids, 95, 95, 115, 115, false},
      {"plateau", "plateau_float32.tif", 45.5, 5.5, {-35, 35, -20, 50},
       Kind::WholeMetresWithVoids, 593, 593, 607, 607, true},
      // Sample (10, 10) at -32768 m, sample (20, 20) the band's void; 3" from
      // 45.5 N, 5.5 E.  Its sample (r, c) is the tile's (600 + r, 600 + c).
      {"clash_int16.tif", "clash_float32.tif", 45.5 - 20.0 / 1200, 5.5 + 20.0 / 1200,
       {-1.2, 1.2, -1.2, 1.2}, Kind::WholeMetresWithVoids, 608, 608, 628, 628, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.integer);
    const Frame frame = frameAt(c.latitude, c.longitude);
    const Dem integerDem = openDem({kFixtures + "/" + c.integer});
    const Dem realDem = openDem({kFixtures + "/" + c.real});
    const TerrainRegion integer = loadRegion(integerDem, frame, c.box);
    const TerrainRegion real = loadRegion(realDem, frame, c.box);
    EXPECT_EQ(integer.sampleKind(), c.integerKind);
    EXPECT_EQ(integer.bytesPerSample(), c.integerKind == Kind::Float ? 4 : 2);
    EXPECT_EQ(real.sampleKind(), Kind::Float);
    int voids = 0, grounds = 0;
    for (double row = c.firstRow; row <= c.lastRow; row += 0.37)
      for (double column = c.firstColumn; column <= c.lastColumn; column += 0.37) {
        const GeoPoint g = tilePoint(row, column);
        const FramePoint p = at(frame, g.latitude, g.longitude);
        const double a = integer.groundAt(p), b = real.groundAt(p);
        if (std::isnan(b)) {
          EXPECT_TRUE(std::isnan(a)) << row << ' ' << column;
          ++voids;
        } else {
          EXPECT_EQ(a, b) << row << ' ' << column;
          ++grounds;
        }
      }
    EXPECT_EQ(voids > 0, c.voids);
    EXPECT_GT(grounds, 0);
    // A profile of 10 m across the span, through the loop each kind has.
    const GeoPoint first = tilePoint(c.firstRow, c.firstColumn);
    const GeoPoint last = tilePoint(c.lastRow, c.lastColumn);
    const FramePoint from = at(frame, first.latitude, first.longitude);
    const FramePoint to = at(frame, last.latitude, last.longitude);
    std::string problem;
    const std::optional<ProfileLayout> layout = profileLayout(from, to, 10, problem);
    ASSERT_TRUE(layout) << problem;
    std::vector<double> fromInteger(static_cast<std::size_t>(layout->intervals + 1));
    std::vector<double> fromReal(fromInteger.size());
    const std::int64_t voidAt = fillProfile(integer, from, to, *layout, fromInteger.data());
    EXPECT_EQ(voidAt, fillProfile(real, from, to, *layout, fromReal.data()));
    EXPECT_EQ(voidAt >= 0, c.voids);
    const std::size_t written = voidAt < 0 ? fromReal.size() : static_cast<std::size_t>(voidAt);
    for (std::size_t k = 0; k < written; ++k) EXPECT_EQ(fromInteger[k], fromReal[k]) << k;
  }
}

// The four-point loop of straight runs gives the portable loop's heights
// to the last bit, for runs of every length mod 4, a shorter last run,
// and every direction over the cone's slopes.
TEST(TerrainRegion, RunLoopsAgree) {
  if (!TerrainRegion::vectorRunLoopAvailable()) GTEST_SKIP() << "no vector run loop on this processor";
  const Frame frame = frameAt(45.5, 5.5);
  const Dem dem = openDem({kFixtures + "/cone"});
  const TerrainRegion region = loadRegion(dem, frame, {-35, 35, -20, 50});
  ASSERT_EQ(region.sampleKind(), TerrainRegion::SampleKind::WholeMetres);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> km(-3, 3);
  std::vector<double> fast(100), portable(100);
  for (int round = 0; round < 200; ++round) {
    const std::int64_t runs = 1 + round % 5, run = 1 + round % 13;
    const std::int64_t n = (runs - 1) * run + 1 + (round / 5) % run;  // the last run 1 to run points
    std::vector<SamplePosition> ends;
    for (std::int64_t r = 0; r <= runs; ++r) {
      ends.push_back(region.samplePosition({km(random), km(random)}));
      ASSERT_TRUE(region.insideInterior(ends.back().column, ends.back().row));
    }
    region.interiorRuns(ends.data(), runs, run, n, fast.data());
    region.interiorRuns(ends.data(), runs, run, n, portable.data(), TerrainRegion::RunLoop::Portable);
    for (std::int64_t k = 0; k < n; ++k)
      EXPECT_EQ(fast[static_cast<std::size_t>(k)], portable[static_cast<std::size_t>(k)]) << round << ' ' << k;
  }
}

// A point's position, its ground and a path's profile depend on the
// points alone, not on the box a region covers: regions of boxes that
// start and end anywhere within or past the frame's lattice cells give
// the same floats, to the last bit, on int16 and float samples alike.
TEST(TerrainRegion, FiguresDependOnThePointsAloneNotTheBox) {
  const Frame frame = frameAt(45.5, 5.5);
  const struct {
    const char* dem;
    FrameBox boxes[3];
  } cases[] = {
      {"/cone", {{-5, 5, -5, 5}, {-5.37, 8.2, -6.01, 5.5}, {-12.3, 5.004, -5.2, 14.9}}},
      {"/plateau_float32.tif", {{-3, 3, -3, 3}, {-3.61, 3.2, -3.05, 4.47}, {-4.9, 3, -3.33, 3.01}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dem);
    const Dem dem = openDem({kFixtures + c.dem});
    std::vector<TerrainRegion> regions;
    for (const FrameBox& box : c.boxes) regions.push_back(loadRegion(dem, frame, box));
    std::mt19937 random(29);
    const FrameBox& inner = c.boxes[0];
    std::uniform_real_distribution<double> x(inner.xMin, inner.xMax), y(inner.yMin, inner.yMax);
    std::string problem;
    for (int k = 0; k < 200; ++k) {
      const FramePoint a{x(random), y(random)}, b{x(random), y(random)};
      const std::optional<ProfileLayout> layout = profileLayout(a, b, 30, problem);
      ASSERT_TRUE(layout) << problem;
      // The plateau's void in the way of some paths: read up to it.
      std::vector<std::vector<double>> heights;
      std::int64_t firstVoid = 0;
      for (const TerrainRegion& region : regions) {
        const SamplePosition p = region.samplePosition(a);
        const SamplePosition q = regions.front().samplePosition(a);
        EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << k;
        const double ground = region.groundAt(b), first = regions.front().groundAt(b);
        EXPECT_EQ(std::memcmp(&ground, &first, sizeof ground), 0) << k;
        heights.emplace_back(static_cast<std::size_t>(layout->intervals + 1));
        const std::int64_t voidAt = fillProfile(region, a, b, *layout, heights.back().data());
        if (&region == &regions.front()) firstVoid = voidAt;
        EXPECT_EQ(voidAt, firstVoid) << k;
        const auto read = static_cast<std::size_t>(voidAt < 0 ? layout->intervals + 1 : voidAt);
        EXPECT_EQ(std::memcmp(heights.back().data(), heights.front().data(), read * sizeof(double)), 0)
            << k;
      }
    }
  }
}

TEST(TerrainRegion, MosaicOfAFolderAndLambert93) {
  const Frame frame = frameAt(45.5, 6);
  const Dem mosaic = openDem({kFixtures + "/mosaic"});  // LISEZMOI.txt skipped
  const TerrainRegion region = loadRegion(mosaic, frame, {-20, 20, -20, 20});
  EXPECT_NEAR(region.groundAt(at(frame, 45.5, 5.9)), 500, 1e-9);
  EXPECT_NEAR(region.groundAt(at(frame, 45.5, 6.1)), 600, 1e-9);
  // The model's north-south spacing at the origin: 3" of latitude.
  EXPECT_NEAR(region.northSouthSpacingM(), 92.6, 0.1);
  // The mosaic's extent: 5 E to 7 E; a site at 7.01 E lies outside.
  const FramePoint within = at(frame, 45.5, 6.99), beyond = at(frame, 45.5, 7.01);
  EXPECT_EQ(mosaic.firstOutside(frame, {within, within}), 2u);
  EXPECT_EQ(mosaic.firstOutside(frame, {within, beyond, within}), 1u);
  EXPECT_EQ(mosaic.firstOutside(frame, {beyond}), 0u);

  // lambert93.tif: 200 + 0.004 (E - 850012.5) + 0.008 (6519987.5 - N).
  const Frame lyon = frameAt(45.75, 4.9);
  std::string problem;
  const std::optional<CrsToFrame> lambert = CrsToFrame::create("EPSG:2154", lyon, problem);
  ASSERT_TRUE(lambert) << problem;
  const Dem dem = openDem({kFixtures + "/lambert93.tif"});
  const std::optional<FramePoint> corner = (*lambert)(850012.5, 6519987.5, problem);
  const std::optional<FramePoint> inner = (*lambert)(851000, 6519000, problem);
  ASSERT_TRUE(corner && inner);
  const TerrainRegion l93 =
      loadRegion(dem, lyon, {corner->x + 0.3, corner->x + 4, corner->y - 4, corner->y - 0.3});
  EXPECT_NEAR(l93.groundAt(*inner), 200 + 0.004 * 987.5 + 0.008 * 987.5, 1e-4);
  EXPECT_NEAR(l93.northSouthSpacingM(), 25, 0.05);
  // Sample (100, 100), E 852512.5 N 6517487.5, is a void: a point beside
  // it has no ground, one two samples away has.
  const std::optional<FramePoint> nearVoid = (*lambert)(852520, 6517480, problem);
  const std::optional<FramePoint> pastVoid = (*lambert)(852570, 6517480, problem);
  EXPECT_TRUE(std::isnan(l93.groundAt(*nearVoid)));
  EXPECT_NEAR(l93.groundAt(*pastVoid), 200 + 0.004 * 2557.5 + 0.008 * 2507.5, 1e-4);
}

// The small DEMs of 41 x 41 samples of 3" (make_fixtures.py's
// scaled_fixtures): sample (r, c) stands at latitude 45.5 - r / 1200,
// longitude 5.5 + c / 1200; the frame is centred on sample (20, 20).
GeoPoint smallPoint(double row, double column) { return {45.5 - row / 1200, 5.5 + column / 1200}; }

Frame smallFrame() { return frameAt(45.5 - 20.0 / 1200, 5.5 + 20.0 / 1200); }

// The region of every sample of a small DEM (its window the whole grid,
// so that sampleAt(c, r) is sample (r, c)): the box within the centres
// of samples 0.2 and 39.8 (or 81.8, two tiles wide) along each side.
TerrainRegion wholeSmallRegion(const Dem& dem, const Frame& frame, double lastColumn = 40) {
  const FramePoint nw = at(frame, smallPoint(0.2, 0.2).latitude, smallPoint(0.2, 0.2).longitude);
  const FramePoint se = at(frame, smallPoint(39.8, lastColumn - 0.2).latitude,
                           smallPoint(39.8, lastColumn - 0.2).longitude);
  const FramePoint sw = at(frame, smallPoint(39.8, 0.2).latitude, smallPoint(39.8, 0.2).longitude);
  const FramePoint ne = at(frame, smallPoint(0.2, lastColumn - 0.2).latitude,
                           smallPoint(0.2, lastColumn - 0.2).longitude);
  TerrainRegion region = loadRegion(dem, frame, {std::max(nw.x, sw.x), std::min(ne.x, se.x),
                                                 std::max(sw.y, se.y), std::min(nw.y, ne.y)});
  EXPECT_EQ(region.sampleCount(), 41 * static_cast<std::int64_t>(lastColumn + 1));
  return region;
}

double groundAtSmall(const TerrainRegion& region, const Frame& frame, double row, double column) {
  const GeoPoint g = smallPoint(row, column);
  return region.groundAt(at(frame, g.latitude, g.longitude));
}

// Heights as the band means them: value x scale + offset, in metres or
// feet; a void where the value is the nodata, is not finite, or gives a
// height outside -1000..9000 m, whichever way the samples are held.
TEST(TerrainHeights, ScaleOffsetUnitsAndBoundsWorkedByHand) {
  using Kind = TerrainRegion::SampleKind;
  const double nan = std::nan("");
  const double usFoot = 1200.0 / 3937;  // m
  const struct {
    const char* file;
    Kind kind;
    int row, column;
    double metres;  // NaN for a void
  } cases[] = {
      // 12345 + 10 c + 100 r dm at 0.1: 1234.5 m at (0, 0); nodata 65535 at (40, 40).
      {"decimetres_uint16.tif", Kind::Float, 0, 0, 1234.5},
      {"decimetres_uint16.tif", Kind::Float, 2, 3, 1234.5 + 3 + 20},
      {"decimetres_uint16.tif", Kind::Float, 40, 39, 1234.5 + 39 + 400},
      {"decimetres_uint16.tif", Kind::Float, 40, 40, nan},
      // 2000 x 0.5 - 100.
      {"offset_int16.tif", Kind::Float, 7, 31, 900},
      // 1000 + 10 c + 20 r ft; nodata -9999 at (40, 0).
      {"feet_int16.tif", Kind::Float, 0, 0, 304.8},
      {"feet_int16.tif", Kind::Float, 10, 20, 1400 * 0.3048},
      {"feet_int16.tif", Kind::Float, 40, 0, nan},
      {"us_feet_float32.tif", Kind::Float, 0, 0, 1000 * usFoot},  // 304.80061 m
      {"us_feet_float32.tif", Kind::Float, 10, 20, 1400 * usFoot},
      {"us_feet_float32.tif", Kind::Float, 40, 0, nan},
      // 100 + c + r m, no nodata: the bounds of ground, as int16, float and
      // Int32 at 0.1 + 1000 m (the value 10 (h - 1000)).
      {"bounds_int16.tif", Kind::WholeMetresWithVoids, 1, 1, -1000},
      {"bounds_int16.tif", Kind::WholeMetresWithVoids, 1, 3, nan},  // -1001
      {"bounds_int16.tif", Kind::WholeMetresWithVoids, 1, 5, 9000},
      {"bounds_int16.tif", Kind::WholeMetresWithVoids, 1, 7, nan},  // 9001
      {"bounds_int16.tif", Kind::WholeMetresWithVoids, 3, 1, nan},  // -32768
      {"bounds_int16.tif", Kind::WholeMetresWithVoids, 2, 2, 104},
      {"bounds_float32.tif", Kind::Float, 1, 1, -1000},
      {"bounds_float32.tif", Kind::Float, 1, 3, nan},
      {"bounds_float32.tif", Kind::Float, 1, 5, 9000},
      {"bounds_float32.tif", Kind::Float, 1, 7, nan},
      {"bounds_float32.tif", Kind::Float, 3, 1, nan},
      {"bounds_float32.tif", Kind::Float, 3, 3, nan},  // +inf
      {"bounds_float32.tif", Kind::Float, 3, 5, nan},  // NaN
      {"bounds_float32.tif", Kind::Float, 3, 7, nan},  // -inf
      {"bounds_float32.tif", Kind::Float, 2, 2, 104},
      {"bounds_int32.tif", Kind::Float, 1, 1, -1000},  // -20000 x 0.1 + 1000
      {"bounds_int32.tif", Kind::Float, 1, 3, nan},    // -20010
      {"bounds_int32.tif", Kind::Float, 1, 5, 9000},   // 80000
      {"bounds_int32.tif", Kind::Float, 1, 7, nan},    // 80010
      {"bounds_int32.tif", Kind::Float, 3, 1, nan},
      {"bounds_int32.tif", Kind::Float, 2, 2, 104},    // -8960
  };
  const Frame frame = smallFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.row) + " " + std::to_string(c.column));
    const Dem dem = openDem({kFixtures + "/" + c.file});
    const TerrainRegion region = wholeSmallRegion(dem, frame);
    EXPECT_EQ(region.sampleKind(), c.kind);
    const double h = region.sampleAt(c.column, c.row);
    if (std::isnan(c.metres))
      EXPECT_TRUE(std::isnan(h)) << h;
    else
      EXPECT_NEAR(h, c.metres, 1e-4);  // a float's rounding of 1400 US ft
  }
}

// The ground between samples and along profiles of a scaled band: the
// bilinear interpolation of its heights in metres (planes in the grid, so
// exact but for the lattice's centimetres of position, a few millimetres
// of height on these slopes), through every loop a profile may take.
TEST(TerrainHeights, GroundAndProfilesOfScaledBands) {
  const struct {
    const char* file;
    double base, perColumn, perRow;  // m
  } planes[] = {
      {"decimetres_uint16.tif", 1234.5, 1, 10},
      {"offset_int16.tif", 900, 0, 0},
      {"feet_int16.tif", 304.8, 3.048, 6.096},
      {"us_feet_float32.tif", 1000 * 1200.0 / 3937, 10 * 1200.0 / 3937, 20 * 1200.0 / 3937},
  };
  const Frame frame = smallFrame();
  for (const auto& p : planes) {
    SCOPED_TRACE(p.file);
    const Dem dem = openDem({kFixtures + "/" + p.file});
    const TerrainRegion region = wholeSmallRegion(dem, frame);
    const auto plane = [&](double row, double column) {
      return p.base + p.perColumn * column + p.perRow * row;
    };
    for (const auto& [row, column] : {std::pair{10.5, 20.25}, std::pair{3.3, 36.9}, std::pair{20.0, 20.0}})
      EXPECT_NEAR(groundAtSmall(region, frame, row, column), plane(row, column), 0.01)
          << row << ' ' << column;
    // From sample (5, 5) to (35, 30): 2.9 km, 31 or more points at 90 m.
    const GeoPoint a = smallPoint(5, 5), b = smallPoint(35, 30);
    const FramePoint from = at(frame, a.latitude, a.longitude), to = at(frame, b.latitude, b.longitude);
    for (const double step : {90.0, 3.0}) {  // runs of many points, and of one lattice step
      std::string problem;
      const std::optional<ProfileLayout> layout = profileLayout(from, to, step, problem);
      ASSERT_TRUE(layout) << problem;
      std::vector<double> heights(static_cast<std::size_t>(layout->intervals + 1));
      ASSERT_EQ(fillProfile(region, from, to, *layout, heights.data()), -1);
      for (std::int64_t i = 0; i <= layout->intervals; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(layout->intervals);
        EXPECT_NEAR(heights[static_cast<std::size_t>(i)], plane(5 + 30 * t, 5 + 25 * t), 0.01) << i;
      }
    }
  }
}

// GDAL's statistics' count of a band's valid samples, on a copy in memory
// (so that no .aux.xml is written beside the fixture).
std::int64_t gdalValidSamples(const std::string& path) {
  GDALAllRegister();
  GDALDatasetH file = GDALOpen(path.c_str(), GA_ReadOnly);
  EXPECT_TRUE(file) << path;
  GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName("MEM"), "", file, FALSE, nullptr, nullptr,
                                     nullptr);
  GDALClose(file);
  GDALRasterBandH band = GDALGetRasterBand(copy, 1);
  double low = 0, high = 0, mean = 0, deviation = 0;
  EXPECT_EQ(GDALComputeRasterStatistics(band, FALSE, &low, &high, &mean, &deviation, nullptr,
                                        nullptr),
            CE_None);
  const char* percent = GDALGetMetadataItem(band, "STATISTICS_VALID_PERCENT", nullptr);
  const double samples = static_cast<double>(GDALGetRasterXSize(copy)) * GDALGetRasterYSize(copy);
  const double valid = percent ? std::atof(percent) / 100 * samples : -1;
  GDALClose(copy);
  return std::llround(valid);  // the percentage's 2 decimals hold 41 x 41 samples' count
}

// A void is a sample GDAL's statistics take as nodata: -FLT_MAX under a
// nodata written -3.40282e+38 (not the same float), the floats within
// 6 steps of a nodata of 100.1 (worked in float: 2 FLT_EPSILON of their
// sum is 6.1 steps of 7.63e-6 there); the counts as GDAL's, and by hand.
TEST(TerrainHeights, VoidsAreWhatGdalsStatisticsTakeAsNodata) {
  const struct {
    const char* file;
    std::int64_t voids;  // by hand, from make_fixtures.py
  } cases[] = {
      {"lowest_void_float32.tif", 5},   // (20..21, 20..21) and (30, 10)
      {"near_nodata_float32.tif", 13},  // row 0, columns 14 to 26
      {"decimetres_uint16.tif", 1},
      {"feet_int16.tif", 1},
      {"us_feet_float32.tif", 1},
  };
  const Frame frame = smallFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Dem dem = openDem({kFixtures + "/" + c.file});
    const TerrainRegion region = wholeSmallRegion(dem, frame);
    std::int64_t grounds = 0;
    for (std::int64_t row = 0; row < 41; ++row)
      for (std::int64_t column = 0; column < 41; ++column) {
        const double h = region.sampleAt(column, row);
        if (std::isnan(h)) continue;
        ++grounds;
        EXPECT_TRUE(h > 100 && h < 2000) << column << ' ' << row << ": " << h;
      }
    EXPECT_EQ(grounds, gdalValidSamples(kFixtures + "/" + c.file));
    EXPECT_EQ(grounds, 41 * 41 - c.voids);
  }
  // The -FLT_MAX voids stop a profile across them; one beside them has
  // the ground of 500 m everywhere.
  const Dem dem = openDem({kFixtures + "/lowest_void_float32.tif"});
  const TerrainRegion region = wholeSmallRegion(dem, frame);
  for (const auto& [row, voids] : {std::pair{20.5, true}, std::pair{25.0, false}}) {
    const GeoPoint a = smallPoint(row, 2), b = smallPoint(row, 38);
    const FramePoint from = at(frame, a.latitude, a.longitude), to = at(frame, b.latitude, b.longitude);
    std::string problem;
    const std::optional<ProfileLayout> layout = profileLayout(from, to, 30, problem);
    std::vector<double> heights(static_cast<std::size_t>(layout->intervals + 1));
    const std::int64_t voidAt = fillProfile(region, from, to, *layout, heights.data());
    EXPECT_EQ(voidAt >= 0, voids) << row;
    // Sample 19 is 17/36 of the way: the first point whose cell reaches 20.
    if (voids) {
      EXPECT_NEAR(static_cast<double>(voidAt) / static_cast<double>(layout->intervals), 17.0 / 36, 0.03);
    }
    const std::size_t read = voids ? static_cast<std::size_t>(voidAt) : heights.size();
    for (std::size_t k = 0; k < read; ++k) EXPECT_EQ(heights[k], 500) << k;
  }
}

// Tiles of a mosaic give one scale, offset and unit of heights, or the
// mosaic is refused naming two of them; a VRT's unit, which gdalbuildvrt
// leaves out, is its sources'.  An unknown unit is refused, in a folder
// too.
TEST(TerrainHeights, MosaicsAndUnitsOfHeights) {
  const Frame frame = smallFrame();
  // 1000 ft = 304.8 m in both tiles, one "ft" and the other "feet".
  for (const char* mosaic : {"feet", "feet.vrt"}) {
    SCOPED_TRACE(mosaic);
    const Dem dem = openDem({kFixtures + "/" + mosaic});
    const TerrainRegion region = wholeSmallRegion(dem, frame, 81);
    EXPECT_NEAR(region.sampleAt(3, 3), 304.8, 1e-4);
    EXPECT_NEAR(region.sampleAt(60, 3), 304.8, 1e-4);
    EXPECT_NEAR(groundAtSmall(region, frame, 20.5, 40.5), 304.8, 1e-4);  // across the seam
  }
  std::string problem;
  const auto refused = [&](const std::vector<std::string>& paths, const std::string& message) {
    problem.clear();
    EXPECT_FALSE(Dem::open(paths, problem));
    EXPECT_EQ(problem, message);
  };
  const std::string f = kFixtures + "/";
  refused({f + "units"}, "les tuiles « " + f + "units/tuile_0.tif » et « " + f +
                             "units/tuile_1.tif » n'ont pas la meme echelle de hauteurs (echelle 1, "
                             "decalage 0, unite « m » ; echelle 1, decalage 0, unite « ft ») : une "
                             "seule par mosaique");
  refused({f + "scales"}, "les tuiles « " + f + "scales/tuile_0.tif » et « " + f +
                              "scales/tuile_1.tif » n'ont pas la meme echelle de hauteurs (echelle "
                              "0.1, decalage 0, unite « m » ; echelle 1, decalage 0, unite « m ») : "
                              "une seule par mosaique");
  // The two files given, rather than their folder.
  refused({f + "scales/tuile_0.tif", f + "scales/tuile_1.tif"},
          "les tuiles « " + f + "scales/tuile_0.tif » et « " + f +
              "scales/tuile_1.tif » n'ont pas la meme echelle de hauteurs (echelle 0.1, decalage 0, "
              "unite « m » ; echelle 1, decalage 0, unite « m ») : une seule par mosaique");
  // A VRT reading both through its one scale.
  problem.clear();
  EXPECT_FALSE(Dem::open({f + "scales.vrt"}, problem));
  EXPECT_NE(problem.find("tuile_0.tif » et « "), std::string::npos) << problem;
  EXPECT_NE(problem.find("n'ont pas la meme echelle de hauteurs"), std::string::npos) << problem;
  EXPECT_NE(problem.find("(« " + f + "scales.vrt »)"), std::string::npos) << problem;

  // The VRT's sources rescaled into its scale by their own ratios.
  {
    const Dem dem = openDem({f + "rescaled.vrt"});
    const TerrainRegion region = wholeSmallRegion(dem, frame, 81);
    EXPECT_NEAR(region.sampleAt(3, 3), 100, 1e-4);    // 1000 x 0.1, ratio 1, at 0.1
    EXPECT_NEAR(region.sampleAt(60, 3), 1000, 1e-4);  // 1000 m, ratio 10, at 0.1
  }

  const std::string unknown = "MNT « " + f + "unknown_unit.tif » : unite de hauteur « cm » inconnue "
                              "(m, ft ou US survey foot attendus)";
  refused({f + "unknown_unit.tif"}, unknown);
  ScratchFolder folder;
  std::filesystem::copy_file(f + "unknown_unit.tif", folder / "unknown_unit.tif");
  refused({folder.path().string()},
          "MNT « " + (folder / "unknown_unit.tif") + " » : unite de hauteur « cm » inconnue "
          "(m, ft ou US survey foot attendus)");
  // The names of GDAL's units, in any case.
  const struct {
    const char* unit;
    double metres;
  } units[] = {{"", 1}, {"m", 1}, {"Metre", 1}, {"metres", 1}, {"meter", 1}, {"METERS", 1},
               {"ft", 0.3048}, {"foot", 0.3048}, {"Feet", 0.3048},
               {"US survey foot", 1200.0 / 3937}, {"us-ft", 1200.0 / 3937},
               {"ftUS", 1200.0 / 3937}, {"US_survey_feet", 1200.0 / 3937}};
  for (const auto& u : units) EXPECT_EQ(metresPerUnit(u.unit), u.metres) << u.unit;
  for (const char* other : {"cm", "km", "dm", "fathom", "m "}) EXPECT_FALSE(metresPerUnit(other)) << other;
}

TEST(TerrainErrors, FilesRegionsAndLimits) {
  std::string problem;
  const auto fails = [&](const std::vector<std::string>& paths, const std::string& part) {
    problem.clear();
    EXPECT_FALSE(Dem::open(paths, problem));
    EXPECT_NE(problem.find(part), std::string::npos) << problem;
  };
  fails({kFixtures + "/not_a_dem.hgt"}, "not_a_dem.hgt » n'est pas un modele numerique de terrain");
  fails({kFixtures + "/none.hgt"}, "none.hgt » introuvable");
  fails({kFixtures + "/plateau", kFixtures + "/lambert93.tif"}, "pas le meme systeme de coordonnees");
  {
    ScratchFolder folder;
    std::ofstream(folder / "LISEZMOI.txt") << "aucun raster ici\n";
    fails({folder.path().string()}, "ne contient aucun raster que GDAL sait lire");
  }

  const Frame frame = frameAt(45.5, 5.5);
  const Dem plateau = openDem({kFixtures + "/plateau"});
  const struct {
    FrameBox box;
    const char* message;
  } outside[] = {
      {{-60, -20, 10, 30}, "la zone en sort au coin nord-ouest (-60, 30 km)"},  // west of 5 E
      {{-10, 10, -70, -40}, "la zone en sort au coin sud-ouest (-10, -70 km)"}, // south of 45 N
      {{20, 45, -10, 10}, "la zone en sort au coin nord-est (45, 10 km)"},      // east of 6 E
  };
  for (const auto& o : outside) {
    EXPECT_FALSE(TerrainRegion::load(plateau, frame, o.box, problem));
    EXPECT_NE(problem.find(o.message), std::string::npos) << problem;
  }
  // large.tif: 1 m float samples; 8.5 km a side is some 7.2 10^7 of them.
  const Frame lyon = frameAt(45.75, 4.9);
  const std::optional<CrsToFrame> lambert = CrsToFrame::create("EPSG:2154", lyon, problem);
  const std::optional<FramePoint> corner = (*lambert)(850000, 6520000, problem);
  const Dem large = openDem({kFixtures + "/large.tif"});
  EXPECT_FALSE(TerrainRegion::load(large, lyon,
                                   {corner->x + 0.5, corner->x + 9, corner->y - 9, corner->y - 0.5},
                                   problem));
  const char* const floatLimit =
      "(2^25 = 33554432 au plus pour un MNT en flottants) ; choisir une zone plus petite ou un MNT "
      "plus grossier";
  EXPECT_NE(problem.find(floatLimit), std::string::npos) << problem;
  // 6.5 km a side, some 4.2 10^7 samples: under 2^26, but float samples
  // are held to 2^25 so that they too fit in 128 MiB.
  EXPECT_FALSE(TerrainRegion::load(large, lyon,
                                   {corner->x + 0.2, corner->x + 6.7, corner->y - 6.7, corner->y - 0.2},
                                   problem));
  EXPECT_NE(problem.find(floatLimit), std::string::npos) << problem;
  EXPECT_TRUE(TerrainRegion::load(large, lyon,
                                  {corner->x + 0.2, corner->x + 3, corner->y - 3, corner->y - 0.2},
                                  problem)) << problem;

  // 10 km at a step of 1 mm: 10^7 intervals, one point too many.
  EXPECT_FALSE(profileLayout({0, 0}, {10, 0}, 0.001, problem));
  EXPECT_EQ(problem, "le profil aurait 10000001 points (10000000 au plus) : pas de profil plus grand attendu");
  EXPECT_TRUE(profileLayout({0, 0}, {10, 0}, 0.0011, problem));
  EXPECT_FALSE(profileLayout({0, 0}, {10, 0}, 0, problem));
}

TEST(TerrainProfile, LayoutAndVoids) {
  std::string problem;
  const struct {
    FramePoint to;  // from (1, 1), km
    double stepM;
    std::int64_t intervals;
    double spacingM;
  } layouts[] = {
      {{1.6, 1.8}, 90, 12, 1000.0 / 12},  // 1000 m: 11.1 steps, so 12 of 83.33 m
      {{1.9, 1}, 90, 10, 90},             // 900 m: 10 steps exactly
      {{1.91, 1}, 90, 11, 910.0 / 11},    // 910 m: 10.1 steps
      // Shorter than ten steps: ten equal intervals all the same.
      {{1.6, 1.8}, 101, 10, 100},         // 1000 m, 9.9 steps
      {{1.1, 1}, 90, 10, 10},             // 100 m, 1.1 steps
      {{1.03, 1.04}, 90, 10, 5},          // 50 m, under one step
      {{1, 1.0001}, 90, 10, 0.01},        // 10 cm
      {{1, 1}, 90, 1, 0},                 // no length: one point twice
  };
  for (const auto& c : layouts) {
    const std::optional<ProfileLayout> layout = profileLayout({1, 1}, c.to, c.stepM, problem);
    ASSERT_TRUE(layout) << problem;
    EXPECT_EQ(layout->intervals, c.intervals) << c.to.x << ' ' << c.to.y;
    EXPECT_NEAR(layout->spacingM, c.spacingM, 1e-9) << c.to.x << ' ' << c.to.y;
  }

  // Across the plateau's void at its centre (45.5 N, 5.5 E, the origin).
  const Frame frame = frameAt(45.5, 5.5);
  const Dem plateau = openDem({kFixtures + "/plateau"});
  const TerrainRegion region = loadRegion(plateau, frame, {-10, 10, -10, 10});
  const std::optional<ProfileLayout> across = profileLayout({-5, 0}, {5, 0}, 90, problem);
  std::vector<double> heights(static_cast<std::size_t>(across->intervals + 1));
  const std::int64_t voidAt = fillProfile(region, {-5, 0}, {5, 0}, *across, heights.data());
  ASSERT_GE(voidAt, 0);
  EXPECT_NEAR(static_cast<double>(voidAt) * across->spacingM, 5000, 200);  // within 2 samples
  EXPECT_EQ(heights[0], 300);
  const std::optional<ProfileLayout> beside = profileLayout({-5, 2}, {5, 2}, 90, problem);
  EXPECT_EQ(fillProfile(region, {-5, 2}, {5, 2}, *beside, heights.data()), -1);
  EXPECT_EQ(heights[static_cast<std::size_t>(beside->intervals)], 300);
}

TEST(TerrainGeometry, LineOfSightOverTheRidge) {
  // From 5.4 E to 5.6 E along 45.5 N, over the ridge 400 m high on 5.5 E,
  // ground 100 m at both ends: the ray's middle is 100 + h, the ridge
  // with the bulge some 3.6 m (d^2 / (8 k a), d = 15.6 km) above 400 m,
  // so 290 m masts are blocked and 310 m ones clear.
  const Frame frame = frameAt(45.5, 5.5);
  const Dem ridge = openDem({kFixtures + "/ridge"});
  const TerrainRegion region = loadRegion(ridge, frame, {-10, 10, -5, 5});
  const FramePoint west = at(frame, 45.5, 5.4), east = at(frame, 45.5, 5.6);
  std::string problem;
  const std::optional<ProfileLayout> layout = profileLayout(west, east, 90, problem);
  std::vector<double> ground(static_cast<std::size_t>(layout->intervals + 1));
  ASSERT_EQ(fillProfile(region, west, east, *layout, ground.data()), -1);
  EXPECT_NEAR(ground.front(), 100, 1e-9);
  EXPECT_NEAR(ground.back(), 100, 1e-9);
  EXPECT_NEAR(*std::max_element(ground.begin(), ground.end()), 400, 1e-9);
  for (const auto& c : {std::pair{290.0, false}, std::pair{310.0, true}}) {
    const PathProfile path{ground.data(), layout->intervals, layout->spacingM, 100 + c.first,
                           100 + c.first, kStandardK};
    const Clearance clear = clearance(path, 900);
    EXPECT_EQ(clear.lineOfSight, c.second) << c.first;
    EXPECT_EQ(clear.fresnel > 0, c.second) << c.first;
  }
}

// The line of sight alone, read until the first run that blocks: blocked
// where the whole profile's clearance says so, and a void past the block
// found all the same (a map shows such a cell undefined, not hidden).
TEST(TerrainProfile, ReadUntilBlockedAgreesWithTheWholeProfile) {
  const Frame frame = frameAt(45.5, 5.5);
  const Dem ridgeDem = openDem({kFixtures + "/ridge"});
  const Dem plateauDem = openDem({kFixtures + "/plateau"});
  const TerrainRegion ridge = loadRegion(ridgeDem, frame, {-10, 10, -5, 5});
  const TerrainRegion plateau = loadRegion(plateauDem, frame, {-10, 10, -10, 10});
  const FramePoint west = at(frame, 45.5, 5.4), east = at(frame, 45.5, 5.6);
  // Within the lattice of the box (10 km east and west, 5 km north and
  // south, its nodes every km past it) or not.
  EXPECT_TRUE(ridge.holdsSegment(west, east));
  EXPECT_FALSE(ridge.holdsSegment(west, {12, 0}));
  EXPECT_FALSE(ridge.holdsSegment({0, -6}, east));
  const struct {
    const TerrainRegion* region;
    FramePoint from, to;
    double topM;  // both antennas' tops, m above the datum
    bool seen, voids;
  } cases[] = {
      {&ridge, west, east, 100 + 290, false, false},   // below the ridge (400 m + 3.6 m bulge)
      {&ridge, west, east, 100 + 310, true, false},    // above it
      {&plateau, {-5, 0}, {5, 0}, 250, false, true},   // under the 300 m plateau, the void beyond
      {&plateau, {-5, 2}, {5, 2}, 250, false, false},  // beside the void
      {&plateau, {-5, 2}, {5, 2}, 400, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topM);
    std::string problem;
    const std::optional<ProfileLayout> layout = profileLayout(c.from, c.to, 90, problem);
    ASSERT_TRUE(layout) << problem;
    std::vector<double> whole(static_cast<std::size_t>(layout->intervals + 1));
    std::vector<double> part(whole.size());
    const std::int64_t voidAt = fillProfile(*c.region, c.from, c.to, *layout, whole.data());
    EXPECT_EQ(voidAt >= 0, c.voids);
    const PathProfile path{part.data(), layout->intervals, layout->spacingM, c.topM, c.topM,
                           kStandardK};
    const RayMargin ray(path);
    int runs = 0;
    struct Context {
      const RayMargin* ray;
      int* runs;
    } context{&ray, &runs};
    const ProfileRead read = fillProfileWhile(
        *c.region, c.from, c.to, *layout, part.data(),
        [](const void* p, const double* heights, std::int64_t first, std::int64_t end) {
          const auto* mine = static_cast<const Context*>(p);
          ++*mine->runs;
          return clearAlong(*mine->ray, heights, std::max<std::int64_t>(first, 1), end);
        },
        &context);
    EXPECT_EQ(read.firstVoid, voidAt);
    if (c.voids) continue;
    EXPECT_EQ(read.stopped, !c.seen);
    const PathProfile full{whole.data(), layout->intervals, layout->spacingM, c.topM, c.topM,
                           kStandardK};
    EXPECT_EQ(clearance(full, 900).lineOfSight, c.seen);
    // 15.6 or 10 km in runs of a lattice step: a blocked path under the
    // plateau stops at its first run, a clear one reads them all.
    // Checked first about the ridge's point (the middle) or at the
    // antenna, the same answer; under the ridge, found in its first run.
    for (const std::int64_t probe : {layout->intervals / 2, std::int64_t{0}}) {
      int probed = 0;
      Context first{&ray, &probed};
      const ProfileRead again = fillProfileWhile(
          *c.region, c.from, c.to, *layout, part.data(),
          [](const void* p, const double* heights, std::int64_t from, std::int64_t end) {
            const auto* mine = static_cast<const Context*>(p);
            ++*mine->runs;
            return clearAlong(*mine->ray, heights, std::max<std::int64_t>(from, 1), end);
          },
          &first, probe);
      EXPECT_EQ(again.stopped, !c.seen) << probe;
      EXPECT_EQ(again.firstVoid, -1) << probe;
      if (c.region == &ridge && !c.seen && probe > 0) {
        EXPECT_EQ(probed, 1);
      }
    }
    if (c.seen) {
      EXPECT_GE(runs, 10);
      for (std::size_t k = 0; k < whole.size(); ++k) EXPECT_EQ(part[k], whole[k]) << k;
    } else if (c.region == &plateau) {
      EXPECT_EQ(runs, 1);
    }
  }
}

TEST(TerrainGeometry, OffsetBulgeAndFresnelWorkedByHand) {
  // 10 km: d^2 / (2 k a) = 10^8 / (2 x 4/3 x 6371000) = 5.886046 m.
  EXPECT_NEAR(verticalOffsetM(100, 30, 200, 1.5, 10000, kStandardK), 201.5 - 130 - 5.886046, 1e-6);
  EXPECT_NEAR(bulgeM(5000, 5000, kStandardK), 1.4715115, 1e-6);
  EXPECT_NEAR(wavelengthM(300), 0.99930819, 1e-8);
  // Flat ground at 0 m, 11 points 1 km apart, masts of 20 m: at the middle
  // r1 = sqrt(0.99930819 x 2500) = 49.9827 m and the margin 20 less the
  // bulge 1.47151 m, so fresnel = 18.52849 / 49.9827 = 0.370698; without
  // the bulge (k huge) 20 / 49.9827 = 0.400138.
  const std::vector<double> flat(11, 0.0);
  const PathProfile path{flat.data(), 10, 1000, 20, 20, kStandardK};
  const Clearance bulged = clearance(path, 300);
  EXPECT_TRUE(bulged.lineOfSight);
  EXPECT_NEAR(bulged.fresnel, 0.370698, 1e-6);
  EXPECT_EQ(bulged.tightest, 5);
  PathProfile straight = path;
  straight.k = 1e12;
  EXPECT_NEAR(clearance(straight, 300).fresnel, 0.400138, 1e-6);
}

// A ray that passes an edge by 3 cm, over it or under it: in sight or
// not, by the whole profile's clearance and by the map's reading run by
// run alike.  11 points 1 km apart over flat ground at 0 m, masts of 30 m
// and 10 m, the edge at point 3: the ray there is 30 + 3 (10 - 30) / 10 =
// 24 m, the bulge 3000 x 7000 / (2 x 4/3 x 6371000) = 1.2360697 m, so
// ground + bulge meets the ray for an edge of 22.7639303 m.
TEST(TerrainGeometry, NearGrazingRays) {
  const double grazing = 22.7639303;
  const struct {
    double edgeM;
    bool seen;
  } cases[] = {{grazing - 0.03, true}, {grazing + 0.03, false}, {grazing - 0.005, true},
               {grazing + 0.005, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edgeM);
    std::vector<double> ground(11, 0.0);
    ground[3] = c.edgeM;
    const PathProfile path{ground.data(), 10, 1000, 30, 10, kStandardK};
    const Clearance clear = clearance(path, 300);
    EXPECT_EQ(clear.lineOfSight, c.seen);
    EXPECT_EQ(clear.fresnel > 0, c.seen);
    EXPECT_EQ(clear.tightest, 3);
    EXPECT_EQ(clearAlong(RayMargin(path), ground.data(), 1, 10), c.seen);
    // Run by run, the edge's own run deciding.
    EXPECT_TRUE(clearAlong(RayMargin(path), ground.data(), 1, 3));
    EXPECT_EQ(clearAlong(RayMargin(path), ground.data(), 3, 4), c.seen);
  }
  // A ray that touches an edge does not pass above it.  On a flat earth
  // (k infinite, no bulge) the same masts' ray is 30 + 3 (10 - 30) / 10 =
  // 24 m at point 3, exactly in binary: an edge of 24 m blocks, at a
  // clearance of exactly 0; one of 23.99 m does not.
  for (const auto& [edgeM, seen] : {std::pair{24.0, false}, std::pair{23.99, true}}) {
    SCOPED_TRACE(edgeM);
    std::vector<double> ground(11, 0.0);
    ground[3] = edgeM;
    const PathProfile path{ground.data(), 10, 1000, 30, 10, std::numeric_limits<double>::infinity()};
    const Clearance clear = clearance(path, 300);
    EXPECT_EQ(clear.lineOfSight, seen);
    EXPECT_EQ(clear.tightest, 3);
    if (!seen) {
      EXPECT_EQ(clear.fresnel, 0);
    }
    EXPECT_EQ(clearAlong(RayMargin(path), ground.data(), 1, 10), seen);
  }
}

// The line of sight of every part of a path, four points at a time and
// the rest one by one: 21 points 1 km apart over flat ground at 0 m,
// masts of 30 m and 10 m, one edge at point p, 3 cm under or over where
// ground + bulge meets the ray (30 - p m, less p (20 - p) 10^6 / (2 k a)),
// or a void (NaN), which blocks.  A part is clear unless it holds the
// edge that blocks.
TEST(TerrainGeometry, EveryPartOfAPathSaysWhetherItsEdgeBlocks) {
  constexpr std::int64_t n = 20;
  const double bulgeScale = 1e6 / (2 * kStandardK * kEarthRadiusM);
  for (std::int64_t p = 1; p < n; ++p)
    for (const double above : {-0.03, 0.03, std::numeric_limits<double>::quiet_NaN()}) {
      std::vector<double> ground(n + 1, 0.0);
      const auto d = static_cast<double>(p);
      ground[static_cast<std::size_t>(p)] = 30 - d - d * (n - d) * bulgeScale + above;
      const PathProfile path{ground.data(), n, 1000, 30, 10, kStandardK};
      const bool blocks = !(above < 0);
      for (std::int64_t first = 1; first < n; ++first)
        for (std::int64_t end = first + 1; end <= n; ++end) {
          SCOPED_TRACE(testing::Message() << "edge " << p << " " << above << ", points " << first
                                          << " to " << end);
          EXPECT_EQ(clearAlong(RayMargin(path), ground.data(), first, end),
                    !(blocks && first <= p && p < end));
        }
    }
}

// The effective earth radius factor k: the bulge d1 d2 / (2 k a) is
// 1.4715115 m at the middle of 10 km for k = 4/3, 1.9620154 m for k = 1.
TEST(TerrainGeometry, EarthRadiusFactorWorkedByHand) {
  // Flat ground at 0 m, 11 points 1 km apart, masts of 20 m, 300 MHz
  // (r1 = 49.9827 m at the middle, the least ratio there): fresnel
  // (20 - 1.4715115) / 49.9827 = 0.370698 for 4/3, (20 - 1.9620154) /
  // 49.9827 = 0.360885 for 1.
  const std::vector<double> flat(11, 0.0);
  // One knife edge 100 m high half way, masts of 50 m: h = 100 + bulge -
  // 50, nu = h sqrt(2 x 10000 / (lambda 5000 x 5000)) = 1.456338 for 4/3
  // and 51.9620154 x 0.028294 = 1.470216 for 1, J(1.470216) = 6.9 + 20
  // log10(sqrt(1.370216^2 + 1) + 1.370216) = 16.632955 dB; the sub-paths'
  // nu stay below -2.8 (no secondary edge).
  std::vector<double> single(11, 0.0);
  single[5] = 100;
  const struct {
    double k;
    double fresnel, nu, lossDb;
  } cases[] = {{kStandardK, 0.370698, 1.456338, 16.561660}, {1, 0.360885, 1.470216, 16.632955}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_NEAR(clearance({flat.data(), 10, 1000, 20, 20, c.k}, 300).fresnel, c.fresnel, 1e-6);
    const DeygoutEdges edges = deygout({single.data(), 10, 1000, 50, 50, c.k}, 300);
    EXPECT_EQ(edges.principal, 5);
    EXPECT_NEAR(edges.principalNu, c.nu, 1e-6);
    EXPECT_NEAR(edges.lossDb, c.lossDb, 1e-5);
  }
}

TEST(TerrainDeygout, KnifeEdgesWorkedByHand) {
  // J(nu) of P.526 at a few points: 0 at and below -0.78; J(0) =
  // 6.9 + 20 log10(sqrt(1.01) - 0.1) = 6.03285 dB.
  EXPECT_EQ(knifeEdgeLossDb(-0.78), 0);
  EXPECT_EQ(knifeEdgeLossDb(-3), 0);
  EXPECT_NEAR(knifeEdgeLossDb(0), 6.032852, 1e-6);
  EXPECT_NEAR(knifeEdgeLossDb(-0.7), 6.9 + 20 * std::log10(std::sqrt(0.64 + 1) - 0.8), 1e-12);

  // One knife edge, 100 m high half way along 10 km, masts of 50 m at
  // 300 MHz (lambda = 0.99930819 m): h = 100 + 1.47151 (bulge) - 50,
  // nu = 51.47151 sqrt(2 x 10000 / (lambda 5000 x 5000)) = 1.456338,
  // J = 6.9 + 20 log10(sqrt(1.356338^2 + 1) + 1.356338) = 16.56166 dB;
  // either sub-path's nu is below -0.78 (ground some 60 m and more under
  // its chord): no secondary edge, so no correction C, and L is the single
  // knife edge's J, 16.56166 dB (with C it would be J + T C = 26.30 dB).
  std::vector<double> single(11, 0.0);
  single[5] = 100;
  const DeygoutEdges one = deygout({single.data(), 10, 1000, 50, 50, kStandardK}, 300);
  EXPECT_EQ(one.principal, 5);
  EXPECT_NEAR(one.principalNu, 1.456338, 1e-6);
  EXPECT_NEAR(one.lossDb, 16.561660, 1e-5);

  // Three edges, 21 points 500 m apart, masts of 10 m, no bulge (k huge):
  // 30 m at 2 km, 60 m at 5 km, 25 m at 8 km.  Principal: 5 km, nu_p =
  // 50 sqrt(2 x 10000 / (lambda 5000^2)) = 1.414703, J = 16.34490.  The
  // antenna's sub-path ends on 60 m at 5 km: its chord at 2 km is 30 m,
  // so nu_t = 0 and J = 6.03285.  The mobile's: chord 30 m at 8 km, h =
  // -5 m, nu_r = -5 sqrt(2 x 5000 / (lambda 3000 x 2000)) = -0.204195,
  // J = 4.29694.  T = 1 - exp(-16.34490 / 6) = 0.934392; L = 16.34490 +
  // T (6.03285 + 4.29694 + 10.4) = 35.71477 dB.
  std::vector<double> three(21, 0.0);
  three[4] = 30;
  three[10] = 60;
  three[16] = 25;
  const DeygoutEdges edges = deygout({three.data(), 20, 500, 10, 10, 1e12}, 300);
  EXPECT_EQ(edges.principal, 10);
  EXPECT_EQ(edges.antennaSide, 4);
  EXPECT_EQ(edges.mobileSide, 16);
  EXPECT_NEAR(edges.antennaSideNu, 0, 1e-9);
  EXPECT_NEAR(edges.mobileSideNu, -0.204195, 1e-6);
  EXPECT_NEAR(edges.lossDb, 35.714771, 1e-5);

  // One secondary edge, on one side only: the three edges' path without
  // the mobile's (25 m at 8 km), then its mirror.  nu_p = 1.414703, J =
  // 16.344896; the near side's edge nu = 0, J = 6.032852; the far side's
  // largest nu is over flat ground 15 m under its chord 500 m from the
  // end, -15 sqrt(2 x 5000 / (lambda 4500 x 500)) = -1.000346 < -0.78:
  // no edge there.  L = J(nu_p) + T (J(nu) + C), T = 1 - exp(-16.344896 /
  // 6) = 0.934398, C = 10 + 0.04 x 10 = 10.4: L = 16.344896 + 0.934398 x
  // 16.432852 = 31.699721 dB (J(nu_p) alone, without the side's edge and
  // C, 16.34 dB; with a second J(0) as if both sides had one, 37.34 dB).
  for (const bool antennaSide : {true, false}) {
    SCOPED_TRACE(antennaSide);
    std::vector<double> ground(21, 0.0);
    ground[10] = 60;
    ground[antennaSide ? 4 : 16] = 30;
    const DeygoutEdges sided = deygout({ground.data(), 20, 500, 10, 10, 1e12}, 300);
    EXPECT_EQ(sided.principal, 10);
    EXPECT_NEAR(sided.principalNu, 1.414703, 1e-6);
    EXPECT_EQ(antennaSide ? sided.antennaSide : sided.mobileSide, antennaSide ? 4 : 16);
    EXPECT_NEAR(antennaSide ? sided.antennaSideNu : sided.mobileSideNu, 0, 1e-9);
    EXPECT_NEAR(antennaSide ? sided.mobileSideNu : sided.antennaSideNu, -1.000346, 1e-6);
    EXPECT_NEAR(sided.lossDb, 31.699721, 1e-5);
  }

  // A clear path (every nu at or below -0.78) loses nothing.
  const std::vector<double> flat(11, 0.0);
  const DeygoutEdges clear = deygout({flat.data(), 10, 1000, 200, 200, kStandardK}, 300);
  EXPECT_EQ(clear.lossDb, 0);
}

}  // namespace
}  // namespace liaison
