// The library of the ground's entry point: its table, filled with its own
// definitions of the functions couverture forwards.
#include <new>
#include <utility>

#include "ground/ground_table.h"
#include "ground/stamp.h"

namespace liaison {
namespace {

const GroundTable kTable = {
    &withinFrameRange,
    &cornerName,
    &CrsTransform::between,
    &CrsTransform::forward,
    &CrsTransform::inverse,
    &CrsTransform::Release::operator(),
    &Frame::centredOn,
    &Frame::fromGeographic,
    &Frame::toGeographic,
    &CrsToFrame::create,
    &CrsToFrame::operator(),
    &Dem::open,
    &Dem::operator=,
    [](Dem& dem) { Dem given(std::move(dem)); },
    &Dem::outsideEach,
    &Dem::extentIn,
    &TerrainRegion::load,
    &TerrainRegion::loadWhole,
    [](GeoTiffWriter* at, const std::string& path, const Grid& grid, double latitude,
       double longitude) { new (at) GeoTiffWriter(path, grid, latitude, longitude); },
    &GeoTiffWriter::writeRow,
    &GeoTiffWriter::finish,
    &writeCloudOptimized,
    &readGeoTiffBand,
    &writeHillshadePng,
    &writeKeyPng,
    &memoryFilePath,
    &memoryFileBytes,
    &removeMemoryFile,
    &zipInMemory,
};

}  // namespace
}  // namespace liaison

extern "C" __attribute__((visibility("default"))) const liaison::GroundTable* liaison_sol_table(
    const char** stamp) {
  *stamp = LIAISON_GROUND_STAMP;
  return &liaison::kTable;
}
