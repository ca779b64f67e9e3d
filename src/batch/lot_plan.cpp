/*
 * Cuts a map's grid into tiles, hashes the inputs and carries the plan to and from its JSON text.
 * Writing goes through planJson, whether for the file or for the digest that tiles carry, and
 * reading goes through planFrom, so the two must agree on every field. planFrom throws on a plan
 * it cannot accept, and readPlan turns that into a reason for its caller. The digests of two
 * moments are compared file by file, by path, to name the first input that differs.
 */
#include "batch/lot_plan.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "batch/digest.h"

namespace liaison {

namespace {

using nlohmann::json;

// The plan file's first field: a plan of another layout is refused.
constexpr const char* kPlanFormat = "couverture lot 1";

// The horizontal distance from (x, y) to the box of a tile's cells' centres.
double distanceToBox(double x, double y, double xMin, double xMax, double yMin, double yMax) {
  // At most one of the two differences is positive, and inside the box both are negative or zero,
  // so 0 wins. With xMin 2 and xMax 5, x = 7 gives max(0, -5, 2) = 2 and x = 3 gives 0.
  const double dx = std::max({0.0, xMin - x, x - xMax});
  const double dy = std::max({0.0, yMin - y, y - yMax});
  return std::hypot(dx, dy);
}

// A tile's antennas in reach; a margin of a millionth of the reach keeps
// every antenna a cell's own test keeps (withinReach, on the floats).
std::vector<std::size_t> tileAntennas(const Grid& window, const std::vector<SiteAntenna>& antennas,
                                      double reach) {
  // The window must hold at least one cell. Rows run downwards in y, so the last row gives yMin
  // and row 0 gives yMax.
  const double xMin = window.x.front(), xMax = window.x.back();
  const double yMin = window.y(window.height - 1), yMax = window.y(0);
  std::vector<std::size_t> near;
  std::size_t nearest = antennas.size();
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (std::size_t a = 0; a < antennas.size(); ++a) {
    // An antenna switched off is passed over before both tests, so it can be neither in reach nor
    // the nearest.
    if (antennas[a].off) continue;
    const Vector3& at = antennas[a].antenna.position;
    const double d = distanceToBox(at.x, at.y, xMin, xMax, yMin, yMax);
    // A reach of 0 or less sets no limit and keeps every antenna switched on. A reach of 10 km
    // keeps those up to 10.00001 km.
    if (reach <= 0 || d <= reach * (1 + 1e-6)) near.push_back(a);
    // The strict comparison keeps the lowest index when two antennas are equally near, so the same
    // input gives the same plan.
    if (d < nearestDistance) {
      nearestDistance = d;
      nearest = a;
    }
  }
  // planFrom refuses a tile without antennas, hence the nearest as a stand-by. nearest still
  // equals antennas.size() when no antenna is switched on, and then nothing is added.
  if (near.empty() && nearest < antennas.size()) near.push_back(nearest);
  return near;
}

// A path that is not a directory comes back as it is, even when nothing exists there: digestsOf
// then tries to read it and reports the reason.
std::vector<std::string> filesOf(const std::string& dem) {
  std::vector<std::string> files;
  std::error_code error;
  if (!std::filesystem::is_directory(dem, error)) return {dem};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dem, error))
    if (entry.is_regular_file(error)) files.push_back(entry.path().string());
  // Directory iteration has no specified order, and the plan's text must not depend on it.
  std::sort(files.begin(), files.end());
  return files;
}

// All or nothing: the first file that cannot be read ends the work, with its path and reason in
// problem. The digests keep the order of files.
std::optional<std::vector<FileDigest>> digestsOf(const std::vector<std::string>& files,
                                                 std::string& problem) {
  std::vector<FileDigest> digests;
  for (const std::string& file : files) {
    std::string reason;
    const std::optional<std::string> digest = fileSha256Hex(file, reason);
    if (!digest) {
      problem = file + ": " + reason;
      return std::nullopt;
    }
    digests.push_back({file, *digest});
  }
  return digests;
}

// The zero byte after each word keeps the boundaries in the digest: without it, "ab" "c" and "a"
// "bc" would both hash as "abc".
std::string wordsDigest(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += word + '\0';
  return sha256Hex(joined);
}

// The first file of plan whose digest now differs or that is gone, or a
// file now that the plan does not hold.
std::optional<std::string> changedFile(const std::vector<FileDigest>& plan,
                                       const std::vector<FileDigest>& now) {
  // Files are matched by path, whatever their order in the two lists. A renamed file is therefore
  // reported under its old path, as gone.
  for (const FileDigest& file : plan) {
    const auto same = std::find_if(now.begin(), now.end(),
                                   [&](const FileDigest& d) { return d.first == file.first; });
    if (same == now.end() || same->second != file.second) return file.first;
  }
  // The first loop cannot see additions: with a and b in the plan and a, b, c now, only this one
  // finds c.
  for (const FileDigest& file : now)
    if (std::none_of(plan.begin(), plan.end(),
                     [&](const FileDigest& d) { return d.first == file.first; }))
      return file.first;
  return std::nullopt;
}

// The path is the key, so a file listed twice is held once. Starting from json::object() writes an
// empty list as {} rather than null.
json filesJson(const std::vector<FileDigest>& files) {
  json object = json::object();
  for (const FileDigest& file : files) object[file.first] = file.second;
  return object;
}

// The files come back in the order of the object's sorted keys, which may differ from the order
// written. changedFile looks them up by path, so it does not mind.
std::vector<FileDigest> filesFrom(const json& object) {
  std::vector<FileDigest> files;
  for (auto it = object.begin(); it != object.end(); ++it)
    files.push_back({it.key(), it.value().get<std::string>()});
  return files;
}

// The key names are shared with planFrom and must change together with it. A change in any value
// or key here also changes planDigest, after which tiles already computed no longer count as done.
json planJson(const LotPlan& plan) {
  json tiles = json::array();
  for (const MapWindow& tile : plan.tiles)
    tiles.push_back({{"lignes", {tile.r0, tile.r1}}, {"colonnes", {tile.c0, tile.c1}},
                     {"antennes", tile.antennas}});
  return {{"format", kPlanFormat},
          {"antennes", plan.antennasPath},
          {"options", plan.words},
          {"grille",
           {{"zone", {plan.zone.xMin, plan.zone.xMax, plan.zone.yMin, plan.zone.yMax}},
            {"pas", plan.step},
            {"largeur", plan.width},
            {"hauteur", plan.height}}},
          {"cote_tuile", plan.tileCells},
          {"nombre_antennes", plan.antennaCount},
          {"eteintes", plan.off},
          {"positions", plan.positions},
          {"sur_le_terrain", plan.overGround},
          {"origine", {plan.latitude, plan.longitude}},
          {"empreintes",
           {{"ANTENNES", plan.digests.antennas},
            {"diagrammes", filesJson(plan.digests.patterns)},
            {"mnt", filesJson(plan.digests.dems)},
            {"options", plan.digests.options}}},
          {"tuiles", tiles}};
}

// at() throws on a missing key and get on a value of the wrong type, so only relations between
// fields are checked by hand. The grid's size and the antenna count have to be read before the
// tiles, whose checks use them.
LotPlan planFrom(const json& j) {
  // Checked before the other fields, so that another layout is named as such and not as a missing
  // key.
  if (j.at("format").get<std::string>() != kPlanFormat)
    throw std::runtime_error("format " + j.at("format").get<std::string>() + " inconnu");
  LotPlan plan;
  plan.antennasPath = j.at("antennes").get<std::string>();
  plan.words = j.at("options").get<std::vector<std::string>>();
  const json& grid = j.at("grille");
  const std::vector<double> zone = grid.at("zone").get<std::vector<double>>();
  if (zone.size() != 4) throw std::runtime_error("zone de 4 nombres attendue");
  plan.zone = Zone{zone[0], zone[1], zone[2], zone[3]};
  plan.step = grid.at("pas").get<double>();
  plan.width = grid.at("largeur").get<std::uint32_t>();
  plan.height = grid.at("hauteur").get<std::uint32_t>();
  plan.tileCells = j.at("cote_tuile").get<std::uint32_t>();
  plan.antennaCount = j.at("nombre_antennes").get<std::size_t>();
  plan.off = j.at("eteintes").get<std::vector<std::size_t>>();
  plan.positions = j.at("positions").get<std::vector<std::pair<float, float>>>();
  // A position is found by its antenna's index, switched-off antennas included, so the two counts
  // have to match.
  if (plan.positions.size() != plan.antennaCount)
    throw std::runtime_error("une position par antenne attendue");
  plan.overGround = j.at("sur_le_terrain").get<bool>();
  const std::vector<double> origin = j.at("origine").get<std::vector<double>>();
  if (origin.size() != 2) throw std::runtime_error("origine de 2 nombres attendue");
  plan.latitude = origin[0];
  plan.longitude = origin[1];
  const json& digests = j.at("empreintes");
  plan.digests.antennas = digests.at("ANTENNES").get<std::string>();
  plan.digests.patterns = filesFrom(digests.at("diagrammes"));
  plan.digests.dems = filesFrom(digests.at("mnt"));
  plan.digests.options = digests.at("options").get<std::string>();
  for (const json& tile : j.at("tuiles")) {
    MapWindow window;
    const auto rows = tile.at("lignes").get<std::vector<std::uint32_t>>();
    const auto columns = tile.at("colonnes").get<std::vector<std::uint32_t>>();
    // The end of a range is exclusive: with a height of 250, rows 200 to 250 pass and 200 to 251
    // do not. An empty or reversed range is refused too, which keeps the unsigned r1 - r0 from
    // wrapping round.
    if (rows.size() != 2 || columns.size() != 2 || !(rows[0] < rows[1] && rows[1] <= plan.height) ||
        !(columns[0] < columns[1] && columns[1] <= plan.width))
      throw std::runtime_error("tuile hors de la grille");
    window.r0 = rows[0];
    window.r1 = rows[1];
    window.c0 = columns[0];
    window.c1 = columns[1];
    window.antennas = tile.at("antennes").get<std::vector<std::size_t>>();
    // Indices count from 0, so with 3 antennas 0 to 2 are accepted and 3 is refused.
    if (window.antennas.empty() ||
        std::any_of(window.antennas.begin(), window.antennas.end(),
                    [&](std::size_t a) { return a >= plan.antennaCount; }))
      throw std::runtime_error("antennes d'une tuile hors d'ANTENNES");
    plan.tiles.push_back(std::move(window));
  }
  return plan;
}

}  // namespace

std::string planPath(const std::string& folder) { return folder + "/lot.json"; }

std::string tilesFolder(const std::string& folder) { return folder + "/tuiles"; }

// tile is the index in plan.tiles and ending brings its own dot: tile 12 with ".tif" in folder D
// gives D/tuiles/12.tif.
std::string tilePath(const std::string& folder, std::size_t tile, const char* ending) {
  return tilesFolder(folder) + "/" + std::to_string(tile) + ending;
}

// Tiles are numbered row by row, and that order names their files. A grid 250 wide and 120 high
// with side 100 gives 6 tiles, of which tile 4 covers rows 100 to 120 and columns 100 to 200. side
// must be at least 1, or the loops would not advance.
std::vector<MapWindow> lotTiles(const Grid& grid, std::uint32_t side,
                                const std::vector<SiteAntenna>& antennas, double reach) {
  std::vector<MapWindow> tiles;
  // Stepping by no more than what is left ends r0 exactly on the height, without r0 + side
  // overflowing 32 bits near the top of the range.
  for (std::uint32_t r0 = 0; r0 < grid.height; r0 += std::min(side, grid.height - r0))
    for (std::uint32_t c0 = 0; c0 < grid.width; c0 += std::min(side, grid.width - c0)) {
      MapWindow tile;
      tile.r0 = r0;
      tile.r1 = r0 + std::min(side, grid.height - r0);
      tile.c0 = c0;
      tile.c1 = c0 + std::min(side, grid.width - c0);
      tile.antennas =
          tileAntennas(gridWindow(grid, tile.r0, tile.r1, tile.c0, tile.c1), antennas, reach);
      tiles.push_back(std::move(tile));
    }
  return tiles;
}

std::optional<LotDigests> inputDigests(const std::string& antennasPath,
                                       const std::vector<std::string>& patternFiles,
                                       const std::vector<std::string>& dems,
                                       const std::vector<std::string>& words,
                                       std::string& problem) {
  LotDigests digests;
  const std::optional<std::vector<FileDigest>> antennas = digestsOf({antennasPath}, problem);
  if (!antennas) return std::nullopt;
  digests.antennas = antennas->front().second;
  // The caller may give one entry per antenna, and antennas can share a file. Sorting first brings
  // equal paths together for unique, so that each file is hashed once.
  std::vector<std::string> patterns = patternFiles;
  std::sort(patterns.begin(), patterns.end());
  patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
  std::optional<std::vector<FileDigest>> patternDigests = digestsOf(patterns, problem);
  if (!patternDigests) return std::nullopt;
  digests.patterns = std::move(*patternDigests);
  std::vector<std::string> demFiles;
  // Paths are sorted within a folder, but the dems themselves stay in the order given.
  for (const std::string& dem : dems)
    for (const std::string& file : filesOf(dem)) demFiles.push_back(file);
  std::optional<std::vector<FileDigest>> demDigests = digestsOf(demFiles, problem);
  if (!demDigests) return std::nullopt;
  digests.dems = std::move(*demDigests);
  digests.options = wordsDigest(words);
  return digests;
}

// Only the first difference is told, in the order ANTENNES, patterns, DEM, options.
std::optional<std::string> changedInput(const LotDigests& plan, const LotDigests& now) {
  if (plan.antennas != now.antennas) return std::string("ANTENNES");
  if (const std::optional<std::string> file = changedFile(plan.patterns, now.patterns))
    return "le fichier de diagrammes " + *file;
  if (const std::optional<std::string> file = changedFile(plan.dems, now.dems))
    return "le fichier du MNT " + *file;
  if (plan.options != now.options) return std::string("les options");
  return std::nullopt;
}

// The numbers are written with enough digits to read back to the same double, so a plan read from
// its file and written again gives the same text. samePlanOrNone relies on this.
std::string planText(const LotPlan& plan) { return planJson(plan).dump(1) + '\n'; }

// Hashes the compact form, not the file's bytes, so the indentation of lot.json has no effect on
// the digest.
std::string planDigest(const LotPlan& plan) { return sha256Hex(planJson(plan).dump()); }

std::optional<LotPlan> readPlan(const std::string& folder, std::string& problem) {
  const std::string path = planPath(folder);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = path + ": pas de plan de lot (couverture lot preparer ... -d " + folder + ")";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Covers the parser's errors as well as planFrom's own, so bad JSON, a missing key and a tile
  // off the grid all end as a reason in problem.
  try {
    return planFrom(json::parse(text.str()));
  } catch (const std::exception& error) {
    problem = path + ": plan illisible (" + error.what() + ")";
    return std::nullopt;
  }
}

}  // namespace liaison
