#include "couverture/serve_files.h"

#include <filesystem>

#include "outputs/kml.h"
#include "outputs/zip_archive.h"

namespace liaison {

namespace {

// Media types: RFC 6838's registry; KMZ's from OGC KML 2.2.
constexpr DownloadFormat kFormats[] = {
    {"antennes", "", "text/plain; charset=utf-8", false},
    {"svg", ".svg", "image/svg+xml", false},
    {"png", ".png", "image/png", false},
    {"csv", ".csv", "text/csv; charset=utf-8", false},
    {"geotiff", ".tif", "image/tiff", true},
    {"kmz", ".kmz", "application/vnd.google-earth.kmz", true},
};

bool is(const DownloadFormat& format, const char* name) { return std::string(format.name) == name; }

}  // namespace

const DownloadFormat* downloadFormat(const std::string& name) {
  for (const DownloadFormat& format : kFormats)
    if (name == format.name) return &format;
  return nullptr;
}

void askFormat(MapOptions& options, const DownloadFormat& format, const std::string& stem) {
  options.svg = stem + ".svg";
  options.png.clear();
  options.grid.clear();
  options.geotiff.clear();
  options.kml.clear();
  if (is(format, "png")) options.png = stem + ".png";
  if (is(format, "csv")) options.grid = stem + ".csv";
  if (is(format, "geotiff")) options.geotiff = stem + ".tif";
  if (is(format, "kmz")) options.kml = stem + ".kml";
}

std::optional<std::string> formatBytes(const MapBytes& bytes, const DownloadFormat& format,
                                       const std::string& stem) {
  if (is(format, "png")) return bytes.png;
  if (is(format, "csv")) return bytes.grid;
  if (is(format, "geotiff")) return bytes.geotiff;
  if (is(format, "kmz")) {
    const std::string kml = stem + ".kml";
    const KmlCompanions pictures = kmlCompanions(kml);
    return zipInMemory({{kml, bytes.kml},
                        {std::filesystem::path(pictures.map).filename().string(), bytes.kmlMap},
                        {std::filesystem::path(pictures.key).filename().string(), bytes.kmlKey}});
  }
  return bytes.svg;
}

std::string attachmentName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  return safe;
}

std::string fileStem(const std::string& path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  return stem.empty() ? "carte" : stem;
}

}  // namespace liaison
