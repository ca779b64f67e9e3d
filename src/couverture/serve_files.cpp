#include "couverture/serve_files.h"

#include <filesystem>
#include <map>
#include <utility>
#include <iterator>

#include "console/format.h"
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

std::vector<std::string> carteArguments(const std::string& antennasPath, const Arguments& start,
                                        const std::vector<std::string>& dems,
                                        const PlanOptions& asked,
                                        std::optional<GeoPoint> firstSiteOrigin,
                                        const MapOptions& outputs) {
  std::vector<std::string> words{"couverture", "carte", antennasPath};
  for (const std::string& dem : dems) words.insert(words.end(), {"--terrain", dem});
  std::map<std::string, std::string> values = start.values;
  values.erase("--port");
  values.erase("--adresse");
  if (asked.threshold) values["--seuil"] = shortestDouble(*asked.threshold);
  if (asked.z) values["--z"] = shortest(*asked.z);
  if (asked.gain) values["--gain"] = shortest(*asked.gain);
  if (asked.loss) values["--perte"] = shortest(*asked.loss);
  if (asked.zone)
    values["--zone"] = shortestDouble(asked.zone->xMin) + "," + shortestDouble(asked.zone->xMax) +
                       "," + shortestDouble(asked.zone->yMin) + "," +
                       shortestDouble(asked.zone->yMax);
  if (asked.step) values["--pas"] = shortestDouble(*asked.step);
  if (firstSiteOrigin && !values.count("--origine"))
    values["--origine"] = shortestDouble(firstSiteOrigin->latitude) + "," +
                          shortestDouble(firstSiteOrigin->longitude);
  for (const auto& [name, value] : values) words.insert(words.end(), {name, value});
  for (const auto& [flag, given] : start.flags)
    if (given) words.push_back(flag);
  for (const auto& [option, name] : {std::pair<const char*, const std::string*>{"-o", &outputs.svg},
                                     {"--png", &outputs.png},
                                     {"--grille", &outputs.grid},
                                     {"--geotiff", &outputs.geotiff},
                                     {"--kml", &outputs.kml}})
    if (!name->empty()) words.insert(words.end(), {option, *name});
  return words;
}

std::string shellCommand(const std::vector<std::string>& words) {
  static const std::string kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./,:=+-@%";
  std::string command;
  for (const std::string& word : words) {
    if (!command.empty()) command += ' ';
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) {
      command += word;
      continue;
    }
    command += '\'';
    for (const char c : word) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += '\'';
  }
  return command;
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
