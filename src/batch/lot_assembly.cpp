#include "batch/lot_assembly.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <vector>

#include "batch/lot_tile.h"
#include "batch/tile_tally.h"
#include "batch/whole_file.h"
#include "console/format.h"
#include "coverage/classes.h"
#include "coverage/reach_index.h"
#include "outputs/aeqd_corners.h"
#include "outputs/geotiff.h"
#include "outputs/key_png.h"
#include "outputs/kml.h"
#include "outputs/png_raster.h"
#include "platform/output_file.h"
#include "session/map_session.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;

// The tiles' GeoTIFFs placed in the grid by their windows, cell for cell:
// GDAL reads each tile's floats unchanged.
std::string vrtText(const LotPlan& plan) {
  std::ostringstream text;
  text << "<VRTDataset rasterXSize=\"" << plan.width << "\" rasterYSize=\"" << plan.height
       << "\">\n"
       << "  <SRS>+proj=aeqd +lat_0=" << shortestDouble(plan.latitude)
       << " +lon_0=" << shortestDouble(plan.longitude) << " +datum=WGS84 +units=m</SRS>\n"
       << "  <GeoTransform>" << shortestDouble(plan.zone.xMin * kMetresPerKm) << ", "
       << shortestDouble(plan.step * kMetresPerKm) << ", 0, "
       << shortestDouble(plan.zone.yMax * kMetresPerKm) << ", 0, "
       << shortestDouble(-plan.step * kMetresPerKm) << "</GeoTransform>\n"
       << "  <VRTRasterBand dataType=\"Float32\" band=\"1\">\n"
       << "    <NoDataValue>nan</NoDataValue>\n";
  for (std::size_t n = 0; n < plan.tiles.size(); ++n) {
    const MapWindow& tile = plan.tiles[n];
    const std::uint32_t w = tile.c1 - tile.c0, h = tile.r1 - tile.r0;
    text << "    <SimpleSource>\n"
         << "      <SourceFilename relativeToVRT=\"1\">tuiles/" << n << ".tif</SourceFilename>\n"
         << "      <SourceBand>1</SourceBand>\n"
         << "      <SrcRect xOff=\"0\" yOff=\"0\" xSize=\"" << w << "\" ySize=\"" << h << "\"/>\n"
         << "      <DstRect xOff=\"" << tile.c0 << "\" yOff=\"" << tile.r0 << "\" xSize=\"" << w
         << "\" ySize=\"" << h << "\"/>\n"
         << "    </SimpleSource>\n";
  }
  text << "  </VRTRasterBand>\n</VRTDataset>\n";
  return text.str();
}

// The tiles' tallies added up; the missing ones named on err.
std::optional<TileTally> tilesTally(const std::string& folder, const LotPlan& plan,
                                    std::ostream& err) {
  const std::string digest = planDigest(plan);
  TileTally whole;
  std::size_t missing = 0;
  for (std::size_t n = 0; n < plan.tiles.size(); ++n) {
    std::string problem;
    const std::optional<TileTally> tile = readTallyFile(tilePath(folder, n, ".json"), problem);
    if (!tileDone(folder, n, digest) || !tile) {
      err << "couverture: tuile " << n << " manquante ; la reprendre : couverture lot tuile "
          << folder << ' ' << n << '\n';
      ++missing;
      continue;
    }
    addTally(whole, *tile);
  }
  if (missing > 0) {
    err << "couverture: " << missing << (missing == 1 ? " tuile manquante" : " tuiles manquantes")
        << " sur " << plan.tiles.size() << ", rien d'ecrit\n";
    return std::nullopt;
  }
  return whole;
}

// GDAL writes the output's temporary itself, which then takes its name.
bool writeCog(const std::string& folder, const std::string& cog, std::ostream& err) {
  OutputFile file(cog);
  std::string problem;
  if (file.opened() && writeCloudOptimized(vrtPath(folder), file.temporary(), problem) &&
      file.commit())
    return true;
  if (problem.empty()) problem = file.reason();
  err << "couverture: " << cog << ": ecriture impossible : " << problem << '\n';
  return false;
}

// The tiles of one band of rows, read whole: memory follows a tile's
// side times the map's width.
bool readBand(const std::string& folder, const LotPlan& plan, std::uint32_t r0,
              std::vector<float>& rows, std::string& problem) {
  std::vector<float> tile;
  for (std::size_t n = 0; n < plan.tiles.size(); ++n) {
    const MapWindow& t = plan.tiles[n];
    if (t.r0 != r0) continue;
    const std::uint32_t w = t.c1 - t.c0, h = t.r1 - t.r0;
    if (!readGeoTiffBand(tilePath(folder, n, ".tif"), w, h, tile, problem)) return false;
    for (std::uint32_t r = 0; r < h; ++r)
      std::copy(tile.begin() + std::ptrdiff_t{r} * w, tile.begin() + std::ptrdiff_t{r + 1} * w,
                rows.begin() + std::ptrdiff_t{r} * plan.width + t.c0);
  }
  return true;
}

// With a reach, the antennas switched on at their places, for an index
// that tells the cells beyond reach (NaN in the tiles, as the undefined
// ones) as the run told them; nothing without a reach.
std::optional<ReachIndex> reachOf(const LotPlan& plan, const MapOptions& options,
                                  const Grid& grid) {
  if (!(options.reach > 0)) return std::nullopt;
  std::vector<SiteAntenna> on;
  for (std::size_t a = 0; a < plan.positions.size(); ++a) {
    if (std::find(plan.off.begin(), plan.off.end(), a) != plan.off.end()) continue;
    on.emplace_back();
    on.back().antenna.position = Vector3(plan.positions[a].first, plan.positions[a].second, 0);
  }
  return ReachIndex(on, options.reach, grid);
}

// carte's --png of the tiles' values (or its KML's picture, transparent
// below the threshold): each cell's class, as the map's rows give them,
// row by row through the same writer.
bool writePng(const std::string& folder, const LotPlan& plan, const MapOptions& options,
              const Grid& grid, const std::string& png, BelowThreshold below, std::ostream& err) {
  OutputFile file(png);
  std::string problem = file.reason();
  std::FILE* const out = file.opened() ? std::fopen(file.temporary().c_str(), "wb") : nullptr;
  bool written = out != nullptr;
  if (out) {
    PngRaster raster(out, plan.width, plan.height, below, options.reach > 0);
    const std::optional<ReachIndex> reach = reachOf(plan, options, grid);
    std::vector<std::uint32_t> reaching;
    std::vector<float> rows;
    std::vector<std::uint8_t> classes(plan.width);
    for (std::uint32_t r0 = 0; written && r0 < plan.height; r0 += plan.tileCells) {
      const std::uint32_t h = std::min(plan.tileCells, plan.height - r0);
      rows.assign(std::size_t{h} * plan.width, 0);
      written = readBand(folder, plan, r0, rows, problem);
      for (std::uint32_t r = 0; written && r < h; ++r) {
        for (std::uint32_t i = 0; i < plan.width; ++i) {
          const float value = rows[std::size_t{r} * plan.width + i];
          if (reach && !(value == value)) reach->reaching(grid.x[i], grid.y(r0 + r), reaching);
          classes[i] = static_cast<std::uint8_t>(
              reach && !(value == value) && reaching.empty()
                  ? kBeyondReachClass
                  : cellClass(value, value == value, options.threshold, options.visibility));
        }
        raster.writeRow(classes.data());
      }
    }
    written = raster.finish() && written;
    written = std::fclose(out) == 0 && written;
  }
  if (written && file.commit()) return true;
  if (problem.empty()) problem = file.reason().empty() ? "ecriture impossible" : file.reason();
  err << "couverture: " << png << ": ecriture impossible : " << problem << '\n';
  return false;
}

// carte's --kml: the document, its picture of the cells and its key.
bool writeKmlFiles(const std::string& folder, const LotPlan& plan, const MapOptions& options,
                   const std::string& antennasPath, const std::string& kml, const Grid& grid,
                   std::ostream& err) {
  const KmlCompanions companions = kmlCompanions(kml);
  if (!writePng(folder, plan, options, grid, companions.map, BelowThreshold::Transparent, err))
    return false;
  std::string problem;
  const std::optional<Frame> frame = Frame::centredOn({plan.latitude, plan.longitude}, problem);
  const std::optional<std::array<LonLat, 4>> corners =
      frame ? lonLatCorners(*frame, overlayCorners(grid)) : std::nullopt;
  OutputFile key(companions.key), document(kml);
  const bool keyDrawn = key.opened() && writeKeyPng(key.stream(), options.threshold, options.reach > 0);
  if (corners && document.opened())
    writeKml(document.stream(), {mapTitle(antennasPath, options), companions.map, companions.key,
                                 *corners});
  if (corners && keyDrawn && key.commit() && document.opened() && document.commit()) return true;
  err << "couverture: " << kml << ": ecriture du KML impossible\n";
  return false;
}

}  // namespace

std::string vrtPath(const std::string& folder) { return folder + "/carte.vrt"; }

int assembleLot(const std::string& folder, const LotPlan& plan, const MapOptions& options,
                const std::string& cog, const std::string& png, const std::string& kml,
                std::ostream& out, std::ostream& err) {
  const std::optional<TileTally> whole = tilesTally(folder, plan, err);
  if (!whole) return 1;
  std::string reason;
  const std::optional<Grid> grid = makeGrid(plan.zone, plan.step, reason);
  if (!grid) {
    err << "couverture: " << reason << '\n';
    return 1;
  }
  if (!writeWholeFile(vrtPath(folder), vrtText(plan), err)) return 1;
  if (!cog.empty() && !writeCog(folder, cog, err)) return 1;
  if (!png.empty() && !writePng(folder, plan, options, *grid, png, BelowThreshold::Drawn, err))
    return 1;
  if (!kml.empty() && !writeKmlFiles(folder, plan, options, plan.antennasPath, kml, *grid, err))
    return 1;
  std::vector<SiteAntenna> antennas(plan.antennaCount);
  for (const std::size_t a : plan.off)
    if (a < antennas.size()) antennas[a].off = true;
  writeSummaryOf(out, options, *grid, plan.overGround, antennas, whole->tally, whole->paths);
  return 0;
}

}  // namespace liaison
