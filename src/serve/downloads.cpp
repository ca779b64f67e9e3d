#include "serve/downloads.h"

#include <filesystem>
#include <sstream>

#include "console/guillemets.h"
#include "serve/answer_json.h"
#include "serve/map_engine.h"
#include "outputs/kml.h"
#include "outputs/zip_archive.h"

namespace liaison {

namespace {

struct DownloadFormat {
  const char* name;         // as the page asks for it
  const char* extension;    // of the file
  const char* contentType;  // its media type
  bool earthOnly;           // a GeoTIFF or a KMZ needs the frame tied to the earth
};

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

// The map's formats ("svg", "png", "csv", "geotiff", "kmz") and
// ANTENNES' ("antennes"); nothing for another name.
const DownloadFormat* downloadFormat(const std::string& name) {
  for (const DownloadFormat& format : kFormats)
    if (name == format.name) return &format;
  return nullptr;
}

// The outputs that write format's file named after stem, and -o, which
// carte always asks for; the others cleared.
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

// The file of format among the map's outputs (a KMZ: the KML and its two
// pictures zipped, named as carte names them beside it); nothing when
// the archive cannot be made.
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

// What a download cancelled answers: the server sends none.
constexpr int kConflict = 409;  // RFC 9110

// A file's name as a Content-Disposition header may quote it: quotes,
// backslashes and control characters made '_'.
std::string attachmentName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  return safe;
}

}  // namespace

Downloads::Downloads(std::string antennasPath, const SiteFrame* sites, MapEngine& engine)
    : path_(std::move(antennasPath)), sites_(sites), engine_(engine) {}

bool Downloads::open(std::string& reason) {
  std::optional<AntennesComments> comments = antennesComments(path_);
  if (!comments) {
    reason = path_ + ": fichier introuvable ou illisible (fichier ordinaire attendu)";
    return false;
  }
  comments_ = std::move(*comments);
  return true;
}

PlanAnswer Downloads::download(const PlanRequest& request, const std::atomic<bool>& cancel) {
  std::string reason;
  const DownloadFormat* format = downloadFormat(request.format);
  if (!format)
    return {400, refusalJson("format " + guillemets(request.format) +
                                 " inconnu (antennes, svg, png, csv, geotiff ou kmz)",
                             "format")};
  const std::string name = std::filesystem::path(path_).filename().string();
  if (format->extension[0] == '\0') {
    const std::optional<std::string> text =
        antennesText(request.sites, sites_ ? sites_->coordinates() : SiteCoordinates::Frame,
                     &comments_, reason);
    if (!text) return {kUnprocessable, errorJson(reason)};
    return PlanAnswer::attachment(*text, format->contentType, attachmentName(name));
  }
  if (format->earthOnly && !sites_)
    return {kUnprocessable, refusalJson(std::string(format->name) +
                                            " : seulement sur la terre (--geo, --crs ou --origine)",
                                        "format")};
  std::string field;
  std::optional<MapOptions> asked = engine_.options(request, reason, &field);
  if (!asked) return {400, refusalJson(reason, field)};
  MapOptions& options = *asked;
  const std::string stem = engine_.fileStem();
  askFormat(options, *format, stem);
  const std::string command = engine_.commandLine(request, &options);
  // carte's -o, which only an SVG's download reads.
  if (!is(*format, "svg")) options.svg.clear();
  PlanAnswer refusal;
  const std::optional<MapBytes> bytes = engine_.files(request, options, cancel, refusal);
  if (cancel.load()) return {kConflict, errorJson("telechargement annule")};
  if (!bytes) return refusal;
  const std::optional<std::string> file = formatBytes(*bytes, *format, stem);
  if (!file) return {kUnprocessable, errorJson("archive KMZ impossible a ecrire")};
  PlanAnswer answer =
      PlanAnswer::attachment(*file, format->contentType, attachmentName(stem + format->extension));
  answer.command = command;
  return answer;
}

}  // namespace liaison
