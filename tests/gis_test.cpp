#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <geodesic.h>
#include <gtest/gtest.h>

#include "outputs/aeqd_corners.h"
#include "outputs/geotiff.h"
#include "coverage/grid.h"
#include "outputs/key_png.h"
#include "outputs/kml.h"
#include "outputs/map_svg.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The azimuthal equidistant frame puts a point at its geodesic distance
// from the origin, along its azimuth from north: PROJ's geodesic (Karney's
// direct problem, a code path apart from the projection's) gives the point
// on the WGS84 ellipsoid.
LonLat geodesicPoint(double latitude, double longitude, FrameCorner p) {
  geod_geodesic wgs84;
  geod_init(&wgs84, 6378137, 1 / 298.257223563);  // WGS84's a and f
  double lat = 0, lon = 0;
  geod_direct(&wgs84, latitude, longitude, std::atan2(p.x, p.y) * 180 / kPi,
              std::hypot(p.x, p.y) * 1000, &lat, &lon, nullptr);
  return {lon, lat};
}

TEST(AeqdCorners, AreTheGeodesicPointsAtTheirDistanceAndAzimuth) {
  struct Case {
    double latitude, longitude;
    std::array<FrameCorner, 4> corners;  // km
  };
  const Case cases[] = {
      {45, 5, {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}},
      {-33.865, 151.2094, {{{-3, -2}, {2.5, -2}, {2.5, 0.5}, {-3, 0.5}}}},
      // Across the antimeridian, east of 180 is west of -180.
      {0, 179.99, {{{0, 0}, {5, 0}, {5, 5}, {-5, -5}}}},
      // The frame's range: 300 km from the origin.
      {60, -3, {{{300, 0}, {0, 300}, {-300, 0}, {0, -300}}}},
  };
  for (const Case& c : cases) {
    std::string problem;
    const std::optional<Frame> frame = Frame::centredOn({c.latitude, c.longitude}, problem);
    ASSERT_TRUE(frame) << problem;
    const std::optional<std::array<LonLat, 4>> got = lonLatCorners(*frame, c.corners);
    ASSERT_TRUE(got) << c.latitude << ' ' << c.longitude;
    for (std::size_t i = 0; i < 4; ++i) {
      const LonLat want = geodesicPoint(c.latitude, c.longitude, c.corners[i]);
      SCOPED_TRACE(testing::Message() << c.latitude << ',' << c.longitude << " corner " << i);
      EXPECT_NEAR((*got)[i].lat, want.lat, 1e-9);  // 0.1 mm
      EXPECT_NEAR((*got)[i].lon, want.lon, 1e-9);
    }
  }
}

TEST(AeqdCorners, LatitudeAndLongitudeAsTheMapWritesThem) {
  const struct {
    double latitude, longitude;
    const char* text;
  } cases[] = {
      {45.23334, 5.09166, "45.2333 N 5.0917 E"},      // four decimals, rounded
      {-33.865, -151.2094, "33.8650 S 151.2094 W"},   // south and west without a sign
      {-0.00001, -0.00004, "0.0000 N 0.0000 E"},      // a zero as written is north and east
      {-90, -180, "90.0000 S 180.0000 W"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(latitudeLongitudeText(c.latitude, c.longitude), c.text) << c.text;
}

TEST(AeqdCorners, DefinitionNamesTheOriginExactly) {
  struct Case {
    double latitude, longitude;
    const char* definition;
  };
  const Case cases[] = {
      {45, 5, "+proj=aeqd +lat_0=45 +lon_0=5 +datum=WGS84 +units=m"},
      {-33.865, 151.2094, "+proj=aeqd +lat_0=-33.865 +lon_0=151.2094 +datum=WGS84 +units=m"},
      {0.1 + 0.2, -0.5, "+proj=aeqd +lat_0=0.30000000000000004 +lon_0=-0.5 +datum=WGS84 +units=m"},
  };
  for (const Case& c : cases) EXPECT_EQ(aeqdDefinition({c.latitude, c.longitude}), c.definition);
}

TEST(Kml, OverlayCornersEndAtTheLastCellsEdges) {
  struct Case {
    Zone zone;
    double step;
    std::array<FrameCorner, 4> corners;  // lower-left, lower-right, upper-right, upper-left
  };
  const Case cases[] = {
      {{-1, 1, -1, 1}, 1, {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}},
      // 3 columns of 1 km pass xMax = 2.5 by half a cell.
      {{0, 2.5, -1, 1}, 1, {{{0, -1}, {3, -1}, {3, 1}, {0, 1}}}},
      // 3 rows of 1 km pass yMin = -1.5 by half a cell.
      {{-1, 1, -1.5, 1}, 1, {{{-1, -2}, {1, -2}, {1, 1}, {-1, 1}}}},
  };
  for (const Case& c : cases) {
    std::string reason;
    const std::optional<Grid> grid = makeGrid(c.zone, c.step, reason);
    ASSERT_TRUE(grid) << reason;
    const std::array<FrameCorner, 4> got = overlayCorners(*grid);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(got[i].x, c.corners[i].x) << c.zone.xMax << " corner " << i;
      EXPECT_EQ(got[i].y, c.corners[i].y) << c.zone.yMin << " corner " << i;
    }
  }
}

TEST(Kml, PicturesLieBesideTheKml) {
  struct Case {
    const char* kml;
    const char* map;
    const char* key;
  };
  const Case cases[] = {
      {"sorties/carte.kml", "sorties/carte_carte.png", "sorties/carte_legende.png"},
      {"CARTE.KML", "CARTE_carte.png", "CARTE_legende.png"},
      {"a.b/globe", "a.b/globe_carte.png", "a.b/globe_legende.png"},
      {"sorties/.kml", "sorties/.kml_carte.png", "sorties/.kml_legende.png"},
  };
  for (const Case& c : cases) {
    const KmlCompanions got = kmlCompanions(c.kml);
    EXPECT_EQ(got.map, c.map);
    EXPECT_EQ(got.key, c.key);
  }
}

TEST(GeoTiff, FailsWithoutTheFileOrTheGridsRows) {
  ScratchFolder dir;
  std::string reason;
  const std::optional<Grid> grid = makeGrid({0, 3, 0, 2}, 1, reason);  // 3 x 2
  ASSERT_TRUE(grid) << reason;
  const float row[3] = {-50, std::numeric_limits<float>::quiet_NaN(), -70.5f};
  struct Case {
    std::string path;
    int rows;
    bool finished;
  };
  const Case cases[] = {
      {dir / "entier.tif", 2, true},
      {dir / "absent/carte.tif", 2, false},  // a folder that does not exist
      {dir / "court.tif", 1, false},
      {dir / "long.tif", 3, false},
  };
  for (const Case& c : cases) {
    GeoTiffWriter writer(c.path, *grid, 45, 5);
    for (int r = 0; r < c.rows; ++r) writer.writeRow(row);
    EXPECT_EQ(writer.finish(), c.finished) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

TEST(KeyPng, FailsOnAStreamThatFails) {
  std::ostringstream good;
  EXPECT_TRUE(writeKeyPng(good, -90, false));
  EXPECT_EQ(good.str().substr(1, 3), "PNG");
  std::ostringstream bad;
  bad.setstate(std::ios::failbit);
  EXPECT_FALSE(writeKeyPng(bad, -90, false));
}

}  // namespace
}  // namespace liaison
