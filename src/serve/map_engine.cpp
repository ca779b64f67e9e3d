#include "serve/map_engine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "console/format.h"
#include "console/guillemets.h"
#include "coverage/classes.h"
#include "serve/carte_command_line.h"
#include "session/itm_options.h"
#include "session/points.h"
#include "session/terrain_options.h"
#include "serve/answer_json.h"
#include "outputs/contour.h"
#include "outputs/hillshade.h"
#include "outputs/scratch_file.h"

namespace liaison {

namespace {

using Json = nlohmann::json;

// Room for any double's shortest digits, as the JSON library's own buffer.
constexpr std::size_t kNumberChars = 64;
// A contour point's text, "[x,y]," with the km of this system's grids'
// steps (17 significant digits at most each), rounded up.
constexpr std::size_t kPointChars = 40;

// The summary's counts; no lowest or highest power where every cell is
// undefined.
Json tallyFields(const MapTally& tally, bool reach) {
  const bool some = tally.undefined + tally.beyondReach < tally.cells;
  Json fields = {{"cellules", tally.cells},
                 {"indefinies", tally.undefined},
                 {"couvertes", tally.covered},
                 {"par_antenne", tally.coveredBy},
                 {"puissance_min", some ? Json(tally.lowest) : Json(nullptr)},
                 {"puissance_max", some ? Json(tally.highest) : Json(nullptr)}};
  // Only a map with reach has cells beyond it.
  if (reach) fields["hors_portee"] = tally.beyondReach;
  return fields;
}

// A number of the answer in the shortest digits that read back as it
// (a JSON number as written): straight into the text, rather than as one
// JSON value of tens of thousands.
void appendNumber(std::string& text, double value) {
  if (!std::isfinite(value)) {
    text += "null";
    return;
  }
  std::array<char, kNumberChars> digits;
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  text.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// The text of the km of a contour's points along one axis: they lie on
// the half cells (marching squares joins the midpoints of the centres'
// edges), so each of the few places is written once, not at every point.
class AxisTexts {
 public:
  // south: the places go down from origin, rows rather than columns.
  AxisTexts(double origin, double step, std::uint32_t cells, bool south)
      : origin_(origin), step_(step), south_(south), texts_(2 * std::size_t{cells} + 3) {}

  // at, in cells from origin.
  void append(std::string& text, double at) {
    const double halves = 2 * at;
    const double value = south_ ? origin_ - at * step_ : origin_ + at * step_;
    if (!(halves >= 0 && halves < static_cast<double>(texts_.size()) && halves == std::floor(halves))) {
      appendNumber(text, value);
      return;
    }
    std::string& kept = texts_[static_cast<std::size_t>(halves)];
    if (kept.empty()) appendNumber(kept, value);
    text += kept;
  }

 private:
  double origin_, step_;
  bool south_;
  std::vector<std::string> texts_;  // by half cells from the origin
};

// The places of the contour's points and the segments that end at each.
// A point lies midway between two neighbouring cells' centres, so its
// coordinates are whole numbers of half cells; each place is the end of
// at most two segments (one in each of the two squares that share that
// edge), kept in the segments' order.  An open-addressed table sized to
// the ends: sorting every end by place cost more than the rest of the
// answer on a noisy map.
class SegmentEnds {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // Room for ends, at most two thirds full even were no two at one place.
  explicit SegmentEnds(std::size_t ends) {
    std::size_t size = 16;
    while (size < ends + ends / 2 + 1) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
  }

  void add(ContourPoint p, std::uint32_t segment) {
    Slot& slot = slots_[index(placeOf(p))];
    slot.place = placeOf(p);
    (slot.first == kNone ? slot.first : slot.second) = segment;
  }

  // The two segments ending at p, the earlier first; kNone for none.
  std::pair<std::uint32_t, std::uint32_t> at(ContourPoint p) const {
    const Slot& slot = slots_[index(placeOf(p))];
    return {slot.first, slot.second};
  }

 private:
  struct Slot {
    std::uint64_t place = kEmpty;
    std::uint32_t first = kNone, second = kNone;
  };
  static constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();
  // Fibonacci hashing's multiplier, 2^64 over the golden ratio.
  static constexpr std::uint64_t kSpread = 0x9e3779b97f4a7c15ULL;

  static std::uint64_t placeOf(ContourPoint p) {
    return static_cast<std::uint64_t>(2 * p.x) << 32 | static_cast<std::uint64_t>(2 * p.y);
  }

  // The slot of place, or the empty one where it would go.
  std::size_t index(std::uint64_t place) const {
    std::size_t i = static_cast<std::size_t>((place * kSpread) >> 32) & mask_;
    while (slots_[i].place != place && slots_[i].place != kEmpty) i = (i + 1) & mask_;
    return i;
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

// The tracer's segments joined end to end into polylines, in km: their
// JSON text, arrays of [x, y].  Each line starts at the first segment not
// yet used and goes on, at either end, with the earliest unused segment
// that ends where it ends.
std::string contourLines(const std::vector<std::pair<ContourPoint, ContourPoint>>& segments, const Grid& grid) {
  SegmentEnds ends(2 * segments.size());
  for (std::size_t s = 0; s < segments.size(); ++s) {
    ends.add(segments[s].first, static_cast<std::uint32_t>(s));
    ends.add(segments[s].second, static_cast<std::uint32_t>(s));
  }
  std::vector<bool> used(segments.size(), false);
  // The segment not yet used that ends at p, and its other end.
  const auto next = [&](ContourPoint p, ContourPoint& other) {
    const auto [first, second] = ends.at(p);
    for (const std::uint32_t s : {first, second})
      if (s != SegmentEnds::kNone && !used[s]) {
        const auto& [a, b] = segments[s];
        used[s] = true;
        other = a.x == p.x && a.y == p.y ? b : a;
        return true;
      }
    return false;
  };
  // A point's text is some 32 characters: room for them all taken once.
  std::string lines;
  lines.reserve(kPointChars * (segments.size() + 1));
  lines += '[';
  AxisTexts xs(grid.zone.xMin, grid.step, grid.width, false);
  AxisTexts ys(grid.zone.yMax, grid.step, grid.height, true);
  const auto km = [&](ContourPoint p, bool first) {
    lines += first ? "[" : ",[";
    xs.append(lines, p.x);
    lines += ',';
    ys.append(lines, p.y);
    lines += ']';
  };
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (used[s]) continue;
    used[s] = true;
    std::vector<ContourPoint> forward{segments[s].second}, backward{segments[s].first};
    for (ContourPoint p; next(forward.back(), p);) forward.push_back(p);
    for (ContourPoint p; next(backward.back(), p);) backward.push_back(p);
    lines += lines.size() == 1 ? "[" : ",[";
    for (auto it = backward.rbegin(); it != backward.rend(); ++it) km(*it, it == backward.rbegin());
    for (const ContourPoint& p : forward) km(p, false);
    lines += ']';
  }
  return lines + "]";
}

// Base64 as a JSON string: none of its digits is escaped.
std::string base64String(const std::string& base64Text) { return '"' + base64Text + '"'; }

// The relief under the grid's cells, as the map's SVG shades it.
std::optional<std::string> reliefPng(const TerrainRegion& region, const Grid& grid) {
  ScratchFile file = makeScratchFile();
  std::string reason;
  if (!file || !writeHillshadePng(region, grid, file.get(), reason) || std::fflush(file.get()) != 0)
    return std::nullopt;
  std::ostringstream bytes;
  if (!copyScratchFile(file.get(), bytes)) return std::nullopt;
  return bytes.str();
}

}  // namespace

struct MapEngine::Kept {
  std::optional<Ground> ground;        // its region each map's
  std::optional<TerrainRegion> whole;  // the samples kept
  std::shared_ptr<const CrsTransform> toDem;  // its DEM from the frame, for the maps
  LossCache figures;
  // The last relief shaded, and the region's box and grid it was of:
  // most maps after the first only turn or move antennas.
  std::string relief;
  std::optional<std::pair<FrameBox, Grid>> reliefOf;
  // The last answers of 200, by their requests' bodies, the newest first:
  // a map and its preview.  A map's answer depends on its request alone
  // (the ground and the pattern files are the start's), and the same body
  // decodes to the same request.
  std::vector<std::pair<std::string, std::string>> answers;
  std::mutex mapping;
};

namespace {

// The field of a refusal of carte's ITM reader, which names its option
// first ("--climat : ...", "--ns et --refractivite s'excluent").
std::string optionField(const std::string& reason) {
  if (reason.rfind("--", 0) != 0) return "itm";
  return reason.substr(2, reason.find_first_of(" :", 2) - 2);
}

// The field of carte's refusal of a map, when it is one option's: the
// mobile's height (--z).
std::string messageField(const std::string& messages) {
  return carteMessage(messages).rfind("--z : ", 0) == 0 ? "z" : "";
}

constexpr std::size_t kKeptAnswers = 2;  // a map and its preview

void keepAnswer(std::vector<std::pair<std::string, std::string>>& answers, const std::string& key,
                const std::string& answer) {
  answers.insert(answers.begin(), {key, answer});
  if (answers.size() > kKeptAnswers) answers.pop_back();
}

bool sameShading(const std::pair<FrameBox, Grid>& a, const FrameBox& box, const Grid& grid) {
  const auto& [keptBox, kept] = a;
  return keptBox.xMin == box.xMin && keptBox.xMax == box.xMax && keptBox.yMin == box.yMin &&
         keptBox.yMax == box.yMax && kept.zone.xMin == grid.zone.xMin &&
         kept.zone.xMax == grid.zone.xMax && kept.zone.yMin == grid.zone.yMin &&
         kept.zone.yMax == grid.zone.yMax && kept.step == grid.step && kept.width == grid.width &&
         kept.height == grid.height;
}

}  // namespace

MapEngine::MapEngine(std::string antennasPath, const MapOptions& options,
                     std::vector<std::string> arguments, const SiteFrame* sites,
                     std::optional<Ground> ground)
    : path_(std::move(antennasPath)), options_(options), arguments_(std::move(arguments)),
      sites_(sites), kept_(std::make_unique<Kept>()) {
  kept_->ground = std::move(ground);
}

MapEngine::~MapEngine() = default;

bool MapEngine::keepGround(std::string& reason) {
  if (!kept_->ground) return true;
  if (!sites_ || !sites_->frame()) {
    reason = "terrain sans repere";
    return false;
  }
  // The whole DEM when it fits the bound of a region (128 MiB), else the
  // region the start's map read.
  std::string problem;
  kept_->whole = TerrainRegion::loadWhole(kept_->ground->dem, *sites_->frame(), problem);
  if (!kept_->whole) kept_->whole = kept_->ground->region;
  std::optional<CrsTransform> toDem = kept_->ground->dem.transformFrom(*sites_->frame(), reason);
  if (!toDem) return false;
  kept_->toDem = std::make_shared<const CrsTransform>(std::move(*toDem));
  return true;
}

namespace {

// The page's model over the start's, or its back-half rule, read by
// carte's reader of --modele and --arriere; false, with its reason, for
// one carte refuses.
bool choose(const char* option, const std::string& value, const MapOptions& start,
            MapOptions& options, std::string& reason) {
  if (option == std::string_view("--modele")) {
    if (start.visibility) {
      reason = "--visibilite ne prend pas de --modele";
      return false;
    }
    // The request's model in place of the start's, whichever family.
    options.choices.model = PathLossModel::FreeSpace;
    options.terrainModel = TerrainModel::None;
  }
  Arguments typed;
  typed.values[option] = value;
  return choicesOption(typed, options.choices, reason, &options.terrainModel, start.terrain.terrain());
}

// The sites as an ANTENNES line is checked under the map's model; false,
// with the reason and the field it is about, for one refused.
bool sitesChecked(const std::vector<SiteAntenna>& sites, const MapOptions& options,
                  std::string& reason, std::string& named) {
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const Antenna& a = sites[i].antenna;
    if (const auto problem = antennaFiguresProblem(a.azimuth, a.tilt, a.position.z,
                                                   options.choices.model,
                                                   terrainHeights(options.terrainModel))) {
      named = problem->rfind("azimut ", 0) == 0 ? "azimut"
              : problem->rfind("tilt ", 0) == 0 ? "tilt"
                                                : "z_site";
      reason = "antenne " + std::to_string(i + 1) + " : " + *problem;
      return false;
    }
  }
  return true;
}

// The figures of the request over the start's.
void askedFigures(const PlanOptions& asked, MapOptions& options) {
  if (asked.threshold) options.threshold = *asked.threshold;
  if (asked.z) options.mobile.z = *asked.z;
  if (asked.gain) options.mobile.gain = *asked.gain;
  if (asked.loss) options.mobile.loss = *asked.loss;
  if (asked.zone) options.zone = *asked.zone;
  if (asked.step) options.step = *asked.step;
}

}  // namespace

std::optional<MapOptions> MapEngine::options(const PlanRequest& request, std::string& reason,
                                             std::string* field) const {
  std::string unused;
  std::string& named = field ? *field : unused;
  named.clear();
  const PlanOptions& asked = request.options;
  MapOptions options = options_;
  askedFigures(asked, options);
  named = "portee";
  if (asked.reach && !(*asked.reach > 0)) {
    reason = "--portee : nombre positif attendu, " + guillemets(shortestDouble(*asked.reach)) + " lu";
    return std::nullopt;
  }
  if (asked.reach) options.reach = *asked.reach;
  named = "modele";
  if (asked.model && !choose("--modele", *asked.model, options_, options, reason)) return std::nullopt;
  named = "arriere";
  if (asked.backHalf && !choose("--arriere", *asked.backHalf, options_, options, reason))
    return std::nullopt;
  // The ITM parameters, read by carte's reader; refused as it refuses
  // them even where the model is another, which reads none.
  named = "itm";
  const std::optional<Arguments> itm = itmArguments(request, reason);
  if (!itm) return std::nullopt;
  itm::Parameters parameters;
  if (!itmOptions(*itm, parameters, reason)) {
    named = optionField(reason);
    return std::nullopt;
  }
  if (options.terrainModel == TerrainModel::Itm) options.itm = parameters;
  if (!sitesChecked(request.sites, options, reason, named)) return std::nullopt;
  named.clear();
  options.png = "-";  // in memory: any name asks for the PNG
  options.progressOnTerminal = false;
  return options;
}

std::optional<Arguments> MapEngine::itmArguments(const PlanRequest& request,
                                                 std::string& reason) const {
  Arguments itm = startItmArguments(arguments_);
  const std::vector<std::string>& itmNames = itmOptionNames();
  for (const auto& [name, value] : request.options.itm) {
    if (std::find(itmNames.begin(), itmNames.end(), "--" + name) == itmNames.end()) {
      reason = "options, itm : champ inconnu " + guillemets(name);
      return std::nullopt;
    }
    itm.values["--" + name] = value;
  }
  return itm;
}

std::string MapEngine::fileStem() const {
  const std::string stem = std::filesystem::path(path_).stem().string();
  return stem.empty() ? "carte" : stem;
}

std::string MapEngine::commandLine(const PlanRequest& request, const MapOptions* outputs) const {
  std::string reason;
  const std::optional<MapOptions> options = this->options(request, reason);
  PlanOptions asked = request.options;
  if (options) {
    // The zone and step of the cells drawn, whatever ANTENNES the command
    // reads: a preview's at its coarser step.
    const Zone zone = mapZone(*options, request.sites);
    asked.zone = zone;
    asked.step = mapStep(*options, zone) * request.coarser;
  }
  MapOptions shown;
  if (!outputs) {
    shown.svg = fileStem() + ".svg";
    shown.png = fileStem() + ".png";
    outputs = &shown;
  }
  // The frame's origin where the first site of ANTENNES fixed it.
  std::optional<GeoPoint> firstSiteOrigin;
  if (!options_.terrain.origin && sites_ && sites_->frame()) firstSiteOrigin = sites_->frame()->origin();
  return shellCommand(carteArguments(arguments_, asked,
                                     options && options->terrainModel == TerrainModel::Itm,
                                     firstSiteOrigin, outputs));
}

const TerrainRegion* MapEngine::keptSamples() const {
  return kept_->whole ? &*kept_->whole : nullptr;
}

std::optional<Grid> MapEngine::grid(const PlanRequest& request, const MapOptions& options,
                                    PlanAnswer& refusal) const {
  std::string reason;
  const Zone zone = mapZone(options, request.sites);
  std::optional<Grid> grid =
      makeGrid(zone, mapStep(options, zone), reason);
  if (grid && request.coarser > 1) grid = makeGrid(grid->zone, grid->step * request.coarser, reason);
  if (!grid) {
    refusal = {kUnprocessable, refusalJson(reason, reason.rfind("zone", 0) == 0 ? "zone" : "pas")};
    return std::nullopt;
  }
  const std::uint64_t cells = std::uint64_t{grid->width} * grid->height;
  if (cells > kMostPlanCells) {
    refusal = {kUnprocessable, refusalJson(counted(cells, "cellule", "cellules") + " : " +
                                               std::to_string(kMostPlanCells) + " au plus",
                                           "pas")};
    return std::nullopt;
  }
  return grid;
}

std::vector<std::string> MapEngine::warnings(const PlanRequest& request, const MapOptions& options,
                                             const std::string& messages) const {
  // carte's reader of the ITM options warns first, of what only its
  // command line under itm gives.
  std::vector<std::string> lines;
  if (options.terrainModel == TerrainModel::Itm) {
    std::string unused;
    if (const std::optional<Arguments> itm = itmArguments(request, unused))
      for (const std::string& line : unreadPercentages(*itm, options.itm))
        lines.push_back("avertissement : " + line);
  }
  for (const std::string& line : carteLines(messages)) lines.push_back(line);
  return lines;
}

std::optional<MapBytes> MapEngine::files(const PlanRequest& request, const MapOptions& options,
                                         const std::atomic<bool>& cancel, PlanAnswer& refusal) {
  if (!grid(request, options, refusal)) return std::nullopt;
  std::lock_guard<std::mutex> lock(kept_->mapping);
  KeptMap kept = keptMap();
  std::ostringstream summary, messages;
  MapTally tally;
  std::optional<MapBytes> bytes = drawSitesInMemory(path_, request.sites, sites_, options,
                                                    request.coarser, &cancel, tally, summary,
                                                    messages, &kept);
  if (!bytes && !cancel.load())
    refusal = {kUnprocessable, refusalJson(carteMessage(messages.str()), messageField(messages.str()))};
  return bytes;
}

KeptMap MapEngine::keptMap() {
  KeptMap kept;
  kept.ground = kept_->ground ? &*kept_->ground : nullptr;
  kept.samples = kept_->whole ? &*kept_->whole : nullptr;
  kept.toDem = kept_->toDem;
  kept.figures = &kept_->figures;
  return kept;
}

namespace {

// The members of an object, by name in the order its JSON orders them,
// each already JSON text, appended in place, its room taken once: the
// pictures and the line are most of a megabyte, copied once each.
std::string jsonObject(const std::map<std::string, std::string>& members) {
  std::size_t room = 2;
  for (const auto& [name, value] : members) room += name.size() + value.size() + 4;
  std::string answer;
  answer.reserve(room);
  answer += '{';
  for (const auto& [name, value] : members) {
    if (answer.size() > 1) answer += ',';
    answer += jsonText(name);
    answer += ':';
    answer += value;
  }
  answer += '}';
  return answer;
}

std::string gridJson(const Grid& grid) {
  const Zone edges{grid.zone.xMin, grid.zone.xMin + grid.width * grid.step,
                   grid.zone.yMax - grid.height * grid.step, grid.zone.yMax};
  return jsonText({{"zone", {edges.xMin, edges.xMax, edges.yMin, edges.yMax}},
                   {"largeur", grid.width},
                   {"hauteur", grid.height},
                   {"pas", grid.step}});
}

}  // namespace

std::optional<std::string> MapEngine::keptAnswer(const std::string& body) {
  std::lock_guard<std::mutex> lock(kept_->mapping);
  for (const auto& [asked, answer] : kept_->answers)
    if (asked == body) return answer;
  return std::nullopt;
}

std::optional<std::string> MapEngine::relief(const KeptMap& kept) {
  if (!kept.ground || !kept.grid) return jsonText(nullptr);
  const FrameBox& box = kept.ground->region.box();
  if (!kept_->reliefOf || !sameShading(*kept_->reliefOf, box, *kept.grid)) {
    kept_->reliefOf.reset();
    const std::optional<std::string> shaded = reliefPng(kept.ground->region, *kept.grid);
    if (!shaded) return std::nullopt;
    kept_->relief = base64(*shaded);
    kept_->reliefOf = {box, *kept.grid};
  }
  return base64String(kept_->relief);
}

PlanAnswer MapEngine::map(const PlanRequest& request, const std::string& body,
                          const std::atomic<bool>& cancel) {
  if (std::optional<std::string> answer = keptAnswer(body)) return {200, std::move(*answer)};
  std::string reason, field;
  std::optional<MapOptions> options = this->options(request, reason, &field);
  if (!options) return {400, refusalJson(reason, field)};
  // The page shows the PNG over the relief shaded below: no SVG.
  options->svg.clear();
  PlanAnswer refusal;
  const std::optional<Grid> grid = this->grid(request, *options, refusal);
  if (!grid) return refusal;
  std::lock_guard<std::mutex> lock(kept_->mapping);
  // The threshold's line, traced as the map's SVG traces it.
  std::vector<std::pair<ContourPoint, ContourPoint>> segments;
  ThresholdContour tracer(grid->width, [&](ContourPoint a, ContourPoint b) { segments.push_back({a, b}); });
  std::vector<std::uint8_t> covered(grid->width);
  KeptMap kept = keptMap();
  kept.rows = [&](const MapRow& row) {
    for (std::uint32_t i = 0; i < grid->width; ++i) covered[i] = coveredClass(row.classes[i]);
    tracer.addRow(covered.data());
  };
  std::ostringstream summary, messages;
  MapTally tally;
  const std::optional<MapBytes> bytes = drawSitesInMemory(
      path_, request.sites, sites_, *options, request.coarser, &cancel, tally, summary, messages, &kept);
  if (!bytes)
    return {kUnprocessable, refusalJson(carteMessage(messages.str()), messageField(messages.str()))};
  tracer.finish();
  const std::optional<std::string> shaded = relief(kept);
  if (!shaded) return {kUnprocessable, errorJson("relief impossible a ombrer")};
  std::string answer = jsonObject(
      {{"png", base64String(base64(bytes->png))},
       {"relief", *shaded},
       {"contour", contourLines(segments, *grid)},
       {"grille", gridJson(*grid)},
       {"resume", jsonText(summary.str())},
       {"decompte", jsonText(tallyFields(tally, options->reach > 0))},
       {"classes", jsonText(keyJson(options->threshold, options->visibility, options->reach > 0))},
       {"commande", jsonText(commandLine(request))},
       {"avertissements", jsonText(warnings(request, *options, messages.str()))}});
  keepAnswer(kept_->answers, body, answer);
  return {200, std::move(answer)};
}

}  // namespace liaison
