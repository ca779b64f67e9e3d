// The outputs of a coverage map, written as its rows come: the SVG (its
// raster, contour and relief held in scratch files until the end), the
// PNG, the grid's CSV, the GeoTIFF and the KML with its two pictures.
// Each goes to a stream, an output file's or a string's, through the same
// code: the bytes in memory are those of the files.
#pragma once

#include <future>
#include <iosfwd>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "coverage/map_run.h"
#include "outputs/contour.h"
#include "outputs/csv.h"
#include "outputs/geotiff.h"
#include "outputs/kml.h"
#include "outputs/map_svg.h"
#include "outputs/png_raster.h"
#include "outputs/scratch_file.h"
#include "terrain/frame.h"

namespace liaison {

// Where each output goes; a null stream, or an empty GeoTIFF path, for
// one not wanted.  Without an SVG, neither its contour nor its relief is
// drawn.
struct MapTargets {
  std::ostream* svg = nullptr;
  std::ostream* png = nullptr;
  std::ostream* grid = nullptr;
  std::string geotiff;         // the path GDAL writes: a file's temporary, or in /vsimem/
  std::string geotiffName;     // the GeoTIFF as its messages name it
  std::ostream* kml = nullptr;  // with its two pictures:
  std::ostream* kmlMap = nullptr;
  std::ostream* kmlKey = nullptr;
  std::string kmlName;          // the KML as its messages name it
  KmlCompanions kmlPictures;    // the pictures' final paths, which the KML names
};

// What the pictures show besides the cells.
struct MapLook {
  MapText text;
  double threshold = -100;
  const std::vector<SiteAntenna>* antennas = nullptr;
  bool visibility = false;
  bool reach = false;                      // cells beyond reach have a class of their own
  const Frame* earth = nullptr;            // the frame, when tied to the earth
  const TerrainRegion* relief = nullptr;   // the ground shaded under the classes
  CsvFormat csv;
  std::vector<std::string> columns;  // the grid's header
  std::vector<std::string> choices;  // the words ending each of its records
};

// A failure, as the command says it after "couverture: "; under
// kmlPictures, a picture of the KML whose file failed is named instead.
struct MapWriteError {
  std::string message;
  bool kmlPictures = false;
};

class MapWriters {
 public:
  // The look and the targets stay the caller's until finish.
  MapWriters(const Grid& grid, const MapLook& look, const MapTargets& targets);
  ~MapWriters();
  MapWriters(const MapWriters&) = delete;
  MapWriters& operator=(const MapWriters&) = delete;

  // The scratch files made, the grid's header written, the GeoTIFF begun
  // and, for the SVG, the relief's shading begun on its own thread.
  std::optional<MapWriteError> open();
  void take(const MapRow& row);
  // After the last row: every output whole on its stream.
  std::optional<MapWriteError> finish();

 private:
  void startRelief();
  void writeGridRow(const MapRow& row);
  std::optional<MapWriteError> finishRows();
  std::optional<MapWriteError> writePictures();
  std::optional<MapWriteError> writeKmlFiles();

  const Grid& grid_;
  const MapLook& look_;
  const MapTargets& targets_;
  MapFrame frame_;
  ScratchFile png_, contour_, overlay_, relief_;
  std::string reliefReason_;
  std::unique_ptr<PngRaster> raster_, overlayRaster_;
  std::unique_ptr<GeoTiffWriter> tiff_;
  std::unique_ptr<ThresholdContour> tracer_;
  std::vector<std::uint8_t> covered_;
  std::vector<float> powers_;
  CsvText gridRow_;
  std::vector<std::string> gridXs_;  // the columns' x, written once
  // Last, so that it is waited for before what the shading uses goes.
  std::future<bool> shading_;
};

// Which outputs a map held in memory writes, besides its SVG.
struct MapWanted {
  bool png = false;
  bool grid = false;
  bool geotiff = false;
  std::string kml;  // the KML's path, which names its pictures; empty for none
  bool svg = true;  // the planner's map shows the PNG alone
};

// Each output's bytes, as its file would hold them.
struct MapBytes {
  std::string svg, png, grid, geotiff, kml, kmlMap, kmlKey;
};

// The targets of a map written to memory: strings, and the GeoTIFF in
// GDAL's memory files, removed with this.
class MapInMemory {
 public:
  explicit MapInMemory(const MapWanted& wanted);
  ~MapInMemory();
  MapInMemory(const MapInMemory&) = delete;
  MapInMemory& operator=(const MapInMemory&) = delete;

  const MapTargets& targets() const { return targets_; }
  // Once the writers finished; nothing when the GeoTIFF cannot be read
  // or a file could not be held whole.
  std::optional<MapBytes> bytes() const;

 private:
  std::ostringstream svg_, png_, grid_, kml_, kmlMap_, kmlKey_;
  MapTargets targets_;
};

}  // namespace liaison
