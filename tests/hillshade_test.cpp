// The relief under a map, over the analytic models of tests/terrain/
// make_fixtures.py: gdaldem's hillshade maps the cosine of the light's
// angle to the ground's normal onto 1..255 as 1 + 254 cos, 0 for no
// height; flat ground under a light 45 degrees up is 1 + 254 sin 45 deg
// = 180.6, that is 181.
#include <cstdio>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <png.h>

#include "outputs/hillshade.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

const std::string kFixtures = LIAISON_TERRAIN_FIXTURES;
constexpr int kFlat = 181;

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<unsigned char> grey, alpha;
  int at(double column, double row) const {
    return grey[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)];
  }
};

// The PNG read back by libpng, as grey and alpha.
Picture readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  image.format = PNG_FORMAT_GA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  picture.width = image.width;
  picture.height = image.height;
  for (std::size_t i = 0; i + 1 < pixels.size(); i += 2) {
    picture.grey.push_back(pixels[i]);
    picture.alpha.push_back(pixels[i + 1]);
  }
  return picture;
}

// The model's region over the grid's cells, loaded as a map loads it:
// its box from the cells' centres as the grid stores them (float).
struct Shading {
  std::optional<Grid> grid;
  std::optional<TerrainRegion> region;
};

Shading load(const std::string& model, Zone zone, double step, std::string& problem) {
  Shading shading;
  const std::optional<Frame> frame = Frame::centredOn({45.5, 5.5}, problem);
  const std::optional<Dem> dem = frame ? Dem::open({kFixtures + "/" + model}, problem) : std::nullopt;
  shading.grid = dem ? makeGrid(zone, step, problem) : std::nullopt;
  if (!shading.grid) return shading;
  const Grid& grid = *shading.grid;
  shading.region = TerrainRegion::load(
      *dem, *frame, {grid.x.front(), grid.x.back(), grid.y(grid.height - 1), grid.y(0)}, problem);
  return shading;
}

Picture shade(const ScratchFolder& folder, const std::string& model, Zone zone, double step) {
  std::string problem;
  const Shading shading = load(model, zone, step, problem);
  if (!shading.region) {
    ADD_FAILURE() << problem;
    return {};
  }
  const std::string path = folder / (model + ".png");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  EXPECT_TRUE(out);
  EXPECT_TRUE(writeHillshadePng(*shading.region, *shading.grid, out, problem)) << problem;
  std::fclose(out);
  return readPng(path);
}

TEST(Hillshade, ImageSizeFollowsTheGridUpToItsBound) {
  const struct {
    std::uint32_t columns, rows;
    HillshadeSize expected;
  } cases[] = {
      {200, 100, {200, 100, 1}},
      {2048, 10, {2048, 10, 1}},
      {2049, 100, {1025, 50, 2}},        // ceil(2049 / 2), ceil(100 / 2)
      {5000, 3000, {1667, 1000, 3}},     // f = ceil(5000 / 2048) = 3
      {10000, 10000, {2000, 2000, 5}},   // a map of 10^8 cells
  };
  for (const auto& c : cases) {
    Grid grid;
    grid.width = c.columns;
    grid.height = c.rows;
    const HillshadeSize size = hillshadeSize(grid);
    EXPECT_EQ(size.width, c.expected.width) << c.columns << " x " << c.rows;
    EXPECT_EQ(size.height, c.expected.height) << c.columns << " x " << c.rows;
    EXPECT_EQ(size.cellsAPixel, c.expected.cellsAPixel) << c.columns << " x " << c.rows;
  }
}

TEST(Hillshade, FlatGroundAndAVoid) {
  const ScratchFolder folder;
  // 300 m everywhere 5 to 15 km north-east of the tile's centre; the
  // outer pixels too, whose centres (5.05 km) lie a float's rounding
  // outside the region's box of the cells' stored centres (5.0500002).
  const Picture flat = shade(folder, "plateau", {5, 15, 5, 15}, 0.1);
  ASSERT_EQ(flat.width, 100u);
  ASSERT_EQ(flat.height, 100u);
  for (std::size_t i = 0; i < flat.grey.size(); ++i) {
    ASSERT_EQ(flat.grey[i], kFlat) << "pixel " << i;
    ASSERT_EQ(flat.alpha[i], 255) << "pixel " << i;
  }
  // The 3 x 3 void at the centre, some 280 x 200 m: transparent pixels of
  // 50 m there, none at the zone's corners, which are flat.
  const Picture centre = shade(folder, "plateau", {-1, 1, -1, 1}, 0.05);
  ASSERT_EQ(centre.width, 40u);
  EXPECT_EQ(centre.alpha[20 * 40 + 20], 0);
  EXPECT_EQ(centre.at(0, 0), kFlat);
  EXPECT_EQ(centre.at(39, 39), kFlat);
}

TEST(Hillshade, TheConeLitFromTheNorthWest) {
  const ScratchFolder folder;
  // 40 km a side on the cone's slopes (2 m a sample, some 1.5 degrees),
  // at 10^8 cells: shaded at 2000 x 2000 pixels of 5 cells.
  const Picture cone = shade(folder, "cone", {-20, 20, -20, 20}, 0.004);
  ASSERT_EQ(cone.width, 2000u);
  ASSERT_EQ(cone.height, 2000u);
  // Row 0 is the north edge: north-west at the top left.
  const int northWest = cone.at(500, 500), southEast = cone.at(1500, 1500);
  const int northEast = cone.at(1500, 500), southWest = cone.at(500, 1500);
  EXPECT_GT(northWest, kFlat);
  EXPECT_LT(southEast, kFlat);
  // Faces across the light: within the slope's few grey levels of flat.
  EXPECT_NEAR(northEast, kFlat, 2);
  EXPECT_NEAR(southWest, kFlat, 2);
}

// A GeoTIFF in the frame's own CRS (aeqd on the origin, metres): n x n
// samples of `spacing` m, the north-west corner at (west, north), each
// sample `high` m in the side x side square from sample (row, column), 0
// elsewhere.
void writeBlock(const std::string& path, GeoPoint origin, int n, double spacing, double west,
                double north, int row, int column, int side, float high) {
  GDALAllRegister();
  GDALDatasetH dataset =
      GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), n, n, 1, GDT_Float32, nullptr);
  ASSERT_TRUE(dataset);
  double transform[6] = {west, spacing, 0, north, 0, -spacing};
  GDALSetGeoTransform(dataset, transform);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  ASSERT_EQ(OSRSetFromUserInput(srs, aeqdDefinition(origin).c_str()), OGRERR_NONE);
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  GDALSetProjection(dataset, wkt);
  CPLFree(wkt);
  OSRDestroySpatialReference(srs);
  std::vector<float> heights(static_cast<std::size_t>(n) * n, 0);
  for (int r = row; r < row + side; ++r)
    for (int c = column; c < column + side; ++c) heights[static_cast<std::size_t>(r) * n + c] = high;
  EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, n, n, heights.data(), n,
                         n, GDT_Float32, 0, 0),
            CE_None);
  GDALClose(dataset);
}

TEST(Hillshade, TheStepsOfABlockLitOnTheNorthAndWestSidesShadedOnTheOthers) {
  // 20 x 20 cells of 50 m from (0, 1) km, the pixels the cells; the DEM's
  // samples of 50 m from (-500, 1500) m put sample (10 + j, 10 + i) at the
  // centre of cell (i, j), so that each pixel's ground is a sample: a
  // block 100 m high over columns 7 to 10 and rows 5 to 8, 0 m around it,
  // off the centre both ways so that a picture turned over differs.
  const ScratchFolder folder;
  const GeoPoint origin{45.5, 5.5};
  const std::string dem = folder / "bloc.tif";
  constexpr int kColumn = 7, kRow = 5, kSide = 4;  // the block's first cell and its side
  writeBlock(dem, origin, 40, 50, -500, 1500, 10 + kRow, 10 + kColumn, kSide, 100);
  std::string problem;
  const std::optional<Frame> frame = Frame::centredOn(origin, problem);
  const std::optional<Dem> model = Dem::open({dem}, problem);
  const std::optional<Grid> grid = makeGrid({0, 1, 0, 1}, 0.05, problem);
  ASSERT_TRUE(frame && model && grid) << problem;
  const std::optional<TerrainRegion> region = TerrainRegion::load(
      *model, *frame, {grid->x.front(), grid->x.back(), grid->y(grid->height - 1), grid->y(0)},
      problem);
  ASSERT_TRUE(region) << problem;
  const std::string path = folder / "bloc.png";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(out);
  EXPECT_TRUE(writeHillshadePng(*region, *grid, out, problem)) << problem;
  std::fclose(out);
  const Picture shade = readPng(path);
  ASSERT_EQ(shade.width, 20u);
  ASSERT_EQ(shade.height, 20u);
  // Horn's gradient over a pixel's 3 x 3 neighbours (a b c / d e f / g h
  // i, north up), s = 50 m: east ((c + 2f + i) - (a + 2d + g)) / 8s, north
  // ((a + 2b + c) - (g + 2h + i)) / 8s.  Across a side of the block, both
  // the pixel outside and the one inside see the step on a whole side of
  // their window: a gradient of 4 x 100 / 400 = 1 up into the block, 0
  // along it.  The light from azimuth 315, 45 degrees up, is (-1/2, 1/2,
  // sqrt(2)/2) east, north, up; the normal of a gradient (gx, gy) is
  // (-gx, -gy, 1) / sqrt(1 + gx^2 + gy^2).  On the west side (gx = 1) and
  // the north one (gy = -1): cos = (1/2 + sqrt(2)/2) / sqrt(2) = 0.85355,
  // 1 + 254 x 0.85355 = 217.8; on the east (gx = -1) and the south (gy = 1)
  // ones, (-1/2 + sqrt(2)/2) / sqrt(2) = 0.14645, 38.2.  A window all on
  // one level is flat: 181.  The block's corners mix two sides: not
  // checked.
  constexpr int kLit = 218, kShaded = 38;
  auto expected = [](int column, int row) {
    // Relative to the block: 0 to 3 inside it.
    const int i = column - kColumn, j = row - kRow;
    const bool alongRows = j >= 1 && j <= 2, alongColumns = i >= 1 && i <= 2;
    if (alongRows && (i == -1 || i == 0)) return kLit;       // west side
    if (alongRows && (i == 3 || i == 4)) return kShaded;     // east side
    if (alongColumns && (j == -1 || j == 0)) return kLit;    // north side
    if (alongColumns && (j == 3 || j == 4)) return kShaded;  // south side
    // A window that meets no step: wholly outside the block or inside it.
    const bool outside = i < -1 || i > 4 || j < -1 || j > 4;
    return outside || (alongRows && alongColumns) ? kFlat : -1;
  };
  for (int row = 0; row < 20; ++row)
    for (int column = 0; column < 20; ++column) {
      const int want = expected(column, row);
      if (want >= 0) {
        EXPECT_NEAR(shade.at(column, row), want, 1) << column << ", " << row;
      }
    }
}

TEST(Hillshade, AFailedWriteIsSaid) {
  const ScratchFolder folder;
  const std::string path = folder / "lecture.png";
  std::fclose(std::fopen(path.c_str(), "wb"));
  std::FILE* readOnly = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(readOnly);
  std::string problem;
  const Shading shading = load("plateau", {5, 15, 5, 15}, 0.1, problem);
  ASSERT_TRUE(shading.region) << problem;
  EXPECT_FALSE(writeHillshadePng(*shading.region, *shading.grid, readOnly, problem));
  EXPECT_NE(problem.find("PNG"), std::string::npos) << problem;
  std::fclose(readOnly);
}

}  // namespace
}  // namespace liaison
