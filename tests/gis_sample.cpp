// gis_sample FOLDER: writes the GIS outputs of a map whose cells are read
// from standard input, for gis_test.py to read back with GDAL and XML
// parsers.  The first line is "LAT LON XMIN XMAX YMIN YMAX STEP THRESHOLD"
// (the frame's origin in degrees, the zone and step in km, the threshold in
// dBm); the rest, the grid's powers in dBm, top row first ("nan" for an
// undefined cell).  Writes FOLDER/carte.tif, FOLDER/carte.kml and the two
// pictures beside it; status 1, with a message, on any failure.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "outputs/aeqd_corners.h"
#include "coverage/classes.h"
#include "outputs/geotiff.h"
#include "coverage/grid.h"
#include "outputs/key_png.h"
#include "outputs/kml.h"
#include "outputs/png_raster.h"

namespace {

int fail(const std::string& what) {
  std::cerr << "gis_sample: " << what << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace liaison;
  if (argc != 2) return fail("usage: gis_sample FOLDER");
  const std::string folder = argv[1];
  double latitude, longitude, threshold, step;
  Zone zone;
  if (!(std::cin >> latitude >> longitude >> zone.xMin >> zone.xMax >> zone.yMin >> zone.yMax >>
        step >> threshold))
    return fail("first line unreadable");
  std::string reason;
  const std::optional<Grid> grid = makeGrid(zone, step, reason);
  if (!grid) return fail(reason);

  const std::string kmlPath = folder + "/carte.kml";
  const KmlCompanions companions = kmlCompanions(kmlPath);
  GeoTiffWriter tiff(folder + "/carte.tif", *grid, latitude, longitude);
  std::FILE* png = std::fopen(companions.map.c_str(), "wb");
  if (!png) return fail("cannot open " + companions.map);
  bool pngOk = true;
  {
    PngRaster raster(png, grid->width, grid->height, BelowThreshold::Transparent);
    std::vector<float> powers(grid->width);
    std::vector<std::uint8_t> classes(grid->width);
    for (std::uint32_t row = 0; row < grid->height; ++row) {
      for (std::uint32_t i = 0; i < grid->width; ++i) {
        std::string text;
        if (!(std::cin >> text)) return fail("too few cells");
        powers[i] = std::stof(text);
        classes[i] = static_cast<std::uint8_t>(powerClass(powers[i], threshold));
      }
      tiff.writeRow(powers.data());
      raster.writeRow(classes.data());
    }
    pngOk = raster.finish();
  }
  if (std::fclose(png) != 0 || !pngOk) return fail("PNG not written");
  if (!tiff.finish()) return fail("GeoTIFF not written");

  std::string problem;
  const std::optional<Frame> frame = Frame::centredOn({latitude, longitude}, problem);
  if (!frame) return fail("frame not made");
  const std::optional<std::array<LonLat, 4>> corners = lonLatCorners(*frame, overlayCorners(*grid));
  if (!corners) return fail("corners not converted");
  std::ofstream kml(kmlPath, std::ios::binary);
  writeKml(kml, {"Couverture : exemple & essai", companions.map, companions.key, *corners});
  std::ofstream key(companions.key, std::ios::binary);
  if (!writeKeyPng(key, threshold, false)) return fail("key not written");
  kml.close();
  key.close();
  if (!kml || !key) return fail("KML or key not written");
  return 0;
}
