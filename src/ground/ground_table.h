// The boundary between couverture and the library of the ground
// (libliaison-sol.so), which alone links GDAL, PROJ and cairo: the
// functions of the ground's code that couverture calls, as the library
// hands them over from its one entry point.  The classes crossing it are
// those of the same headers; couverture's forwarders (forwarders.cpp)
// define each of these functions as a call through this table.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

#include "coverage/grid.h"
#include "outputs/geotiff.h"
#include "outputs/hillshade.h"
#include "outputs/key_png.h"
#include "outputs/zip_archive.h"
#include "terrain/dem.h"
#include "terrain/frame.h"

namespace liaison {

struct GroundTable {
  // terrain/frame.h
  decltype(&liaison::withinFrameRange) withinFrameRange;
  decltype(&liaison::cornerName) cornerName;
  decltype(&CrsTransform::between) crsBetween;
  decltype(&CrsTransform::forward) crsForward;
  decltype(&CrsTransform::inverse) crsInverse;
  decltype(&CrsTransform::Release::operator()) crsRelease;
  decltype(&Frame::centredOn) frameCentredOn;
  decltype(&Frame::fromGeographic) frameFromGeographic;
  decltype(&Frame::toGeographic) frameToGeographic;
  decltype(&CrsToFrame::create) crsToFrameCreate;
  decltype(&CrsToFrame::operator()) crsToFrameConvert;
  // terrain/dem.h; a Dem given up leaves its GDAL dataset to the library.
  decltype(&Dem::open) demOpen;
  Dem& (Dem::*demAssign)(Dem&&) noexcept;
  void (*demRelease)(Dem& dem);
  decltype(&Dem::outsideEach) demOutsideEach;
  decltype(&Dem::extentIn) demExtentIn;
  decltype(&TerrainRegion::load) regionLoad;
  decltype(&TerrainRegion::loadWhole) regionLoadWhole;
  // outputs/geotiff.h, outputs/hillshade.h, outputs/key_png.h; a writer is
  // constructed in place, and given up by finishing it.
  void (*geoTiffCreate)(GeoTiffWriter* at, const std::string& path, const Grid& grid,
                        double latitude, double longitude);
  decltype(&GeoTiffWriter::writeRow) geoTiffWriteRow;
  decltype(&GeoTiffWriter::finish) geoTiffFinish;
  decltype(&liaison::writeCloudOptimized) writeCloudOptimized;
  decltype(&liaison::readGeoTiffBand) readGeoTiffBand;
  decltype(&liaison::writeHillshadePng) writeHillshadePng;
  decltype(&liaison::writeKeyPng) writeKeyPng;
  // GDAL's files in memory, for a GeoTIFF written without a file.
  decltype(&liaison::memoryFilePath) memoryFilePath;
  decltype(&liaison::memoryFileBytes) memoryFileBytes;
  decltype(&liaison::removeMemoryFile) removeMemoryFile;
  // outputs/zip_archive.h
  decltype(&liaison::zipInMemory) zipInMemory;
};

// The library's one entry point, extern "C": it sets *stamp to the build
// stamp it was built with (LIAISON_GROUND_STAMP, which couverture checks
// before reading the table) and returns its table.
inline constexpr char kGroundEntry[] = "liaison_sol_table";
using GroundEntry = const GroundTable* (*)(const char** stamp);

}  // namespace liaison
