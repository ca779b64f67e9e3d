#include "serve/cell_planner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/decimal.h"
#include "console/format.h"
#include "coverage/path_report.h"
#include "session/points.h"
#include "session/path_model.h"
#include "serve/answer_json.h"
#include "serve/map_engine.h"
#include "outputs/profil_svg.h"

namespace liaison {

// The cells' own frames and ground, apart from the maps'.
struct CellFrames {
  CellFrames(const MapOptions& start, const SiteFrame* earth, const MapEngine& maps)
      : options(start), sites(earth), engine(maps) {}

  bool grounded() const { return dem || ground; }

  const MapOptions& options;
  const SiteFrame* sites;
  const MapEngine& engine;
  std::optional<Frame> frame;  // the sites' frame, for cells
  std::mutex framing;          // one cell at a time in it and in ground
  // With terrain, the cells' DEM: opened at the start, then with the last
  // click's region.
  std::optional<Dem> dem;
  std::shared_ptr<const CrsTransform> toDem;  // from frame to it
  std::optional<Ground> ground;
  std::optional<SiteFrame> decoderSites;  // the same frame, for the decoder and the points clicked
  std::mutex converting;                  // one conversion at a time in it
  std::optional<FrameBox> groundZone;
};

namespace {

using Json = nlohmann::json;

// A row of points' CSV as its fields (its numbers hold no comma).
std::vector<std::string> csvFields(const std::string& row) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t at; (at = row.find(',', from)) != std::string::npos; from = at + 1)
    fields.push_back(row.substr(from, at - from));
  fields.push_back(row.substr(from));
  return fields;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> read;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    read.push_back(line);
  }
  return read;
}

// The row of the best antenna, as points --meilleure keeps it: none
// where no antenna has a power.
std::optional<std::size_t> bestRow(const std::vector<std::string>& header, const Json& table,
                                   std::size_t best) {
  std::size_t column = 0;
  while (column < header.size() && header[column].rfind("puissance", 0) != 0) ++column;
  if (best >= table.size() || column == header.size()) return std::nullopt;
  const std::optional<double> power = wholeDouble(table[best][column].get<std::string>());
  if (!power || !std::isfinite(*power)) return std::nullopt;
  return best;
}

// A point of the frame as the sites' own coordinates give it: their
// shortest digits, and where those put it back.
struct PlacedPoint {
  std::array<double, 2> given{};
  std::string text;  // "A,B"
  FramePoint km;
};

// The ground of the named points as points and profil read it from the
// DEM, its samples cut from those the engine kept (read from the DEM
// where they do not hold it); false with carte's message on err.  The
// caller holds f.framing.
bool cutGround(CellFrames& f, const std::vector<NamedPoint>& named, std::ostream& err,
               std::vector<bool>* left) {
  const Dem& dem = f.ground ? f.ground->dem : *f.dem;
  std::optional<TerrainRegion> region;
  if (const TerrainRegion* kept = f.engine.keptSamples()) {
    std::ostringstream beyond;
    region = loadRegion(dem, *f.frame, boxOf(named), named, beyond, left, kept, f.toDem);
  }
  if (!region)
    region = loadRegion(dem, *f.frame, boxOf(named), named, err, left, nullptr, f.toDem);
  if (!region) return false;
  const double stepM = f.options.terrain.profileStepM.value_or(region->northSouthSpacingM());
  if (f.ground) {
    f.ground->region = std::move(*region);
    f.ground->stepM = stepM;
  } else {
    f.ground = Ground{std::move(*f.dem), std::move(*region), f.options.terrain.k, stepM};
    f.dem.reset();
  }
  return true;
}

// A frame point as the sites' own coordinates, in their shortest
// digits, and where those put it back as a line's would be; on the
// plane, the float a line keeps.
std::optional<PlacedPoint> place(CellFrames& f, FramePoint km, std::string& reason) {
  PlacedPoint placed;
  if (!f.decoderSites) {
    const auto x = static_cast<float>(km.x), y = static_cast<float>(km.y);
    if (!std::isfinite(x) || !std::isfinite(y)) {
      reason = "point : nombre trop grand pour un float (3.4e38 au plus)";
      return std::nullopt;
    }
    placed.given = {shownFloat(x).get<double>(), shownFloat(y).get<double>()};
    placed.text = shortest(x) + "," + shortest(y);
    placed.km = {placed.given[0], placed.given[1]};
    return placed;
  }
  std::lock_guard<std::mutex> lock(f.converting);
  const std::optional<std::array<double, 2>> given = f.decoderSites->given(km);
  if (!given) {
    reason = "point sans coordonnees dans celles d'ANTENNES";
    return std::nullopt;
  }
  placed.text = shortestDouble((*given)[0]) + "," + shortestDouble((*given)[1]);
  placed.given = *given;
  const std::optional<FramePoint> back = (*f.decoderSites)((*given)[0], (*given)[1], reason);
  if (!back) return std::nullopt;
  placed.km = *back;
  return placed;
}

// The SVG profil draws of the path from the antenna (row from 0) to the
// mobile, over the ground of those two alone, as profil reads it, with
// the cell's model's figures in its title (profil --modele's); nothing
// where profil draws none.  The caller holds f.framing.
std::optional<std::string> profileSvg(CellFrames& f, const SiteAntenna& site, std::size_t row,
                                      const Mobile& mobile, const std::string& typed,
                                      const MapOptions& options) {
  PathRequest path;
  path.site = site;
  path.mobile.set(mobile.position, 0, 0);
  const std::string name = "antenne " + std::to_string(row + 1);
  const SiteSource mobileSource{"--mobile", typed, SwappedPair{}};
  const std::vector<NamedPoint> named = {
      {"le site de l'" + name, {site.antenna.position.x, site.antenna.position.y}, &site.source},
      {"le mobile", {mobile.position.x, mobile.position.y}, &mobileSource}};
  std::ostringstream messages;
  if (!cutGround(f, named, messages, nullptr)) return std::nullopt;
  path.ground = &*f.ground;
  PathFailure failure;
  const std::optional<PathReport> report = pathReport(path, failure);
  if (!report) return std::nullopt;
  // Deygout's figures are the picture's own.
  std::optional<ProfileModel> model;
  if (options.terrainModel != TerrainModel::Deygout)
    model = pathModel(*f.ground, site, mobile, options.choices, options.terrainModel, &options.itm);
  std::ostringstream svg;
  writeProfileSvg(svg, *report, name, model ? &*model : nullptr);
  return svg.str();
}

// The ground's height at a frame point, m, when the run has ground and
// the point lies on it.
std::optional<double> groundHeightAt(CellFrames& f, FramePoint point) {
  if (!f.grounded() || !f.frame) return std::nullopt;
  const std::vector<NamedPoint> named = {{"le point", point, nullptr, true}};
  std::ostringstream messages;
  std::vector<bool> left;
  std::lock_guard<std::mutex> lock(f.framing);
  if (!cutGround(f, named, messages, &left) || left.at(0)) return std::nullopt;
  const double metres = f.ground->region.groundAt(point);
  if (!std::isfinite(metres)) return std::nullopt;
  return metres;
}

// On the earth, the sites within the frame's range, the mobile placed
// (or not: its rows undefined) and, with terrain, the ground under them
// all, as points places them; the reason when a site has none.  The
// caller holds f.framing.
std::optional<std::string> placeCell(CellFrames& f, const std::vector<SiteAntenna>& sites,
                                     const Mobile& mobile, const Ground*& ground,
                                     std::vector<bool>& unplaced) {
  if (!f.frame) return std::nullopt;
  std::ostringstream messages;
  std::vector<NamedPoint> named;
  for (std::size_t i = 0; i < sites.size(); ++i)
    named.push_back({"l'antenne " + std::to_string(i + 1),
                     {sites[i].antenna.position.x, sites[i].antenna.position.y}, &sites[i].source});
  if (!withinRange(named, messages)) return carteMessage(messages.str());
  const FramePoint point{mobile.position.x, mobile.position.y};
  std::string reason;
  // A mobile beyond the range still has its rows over the sites' ground,
  // under the map's model, as points gives them.
  unplaced[0] = !withinFrameRange(point, "", reason);
  if (!f.grounded()) return std::nullopt;
  if (!unplaced[0]) named.push_back({"le mobile", point, nullptr, true});
  std::vector<bool> left;
  if (!cutGround(f, named, messages, &left)) return carteMessage(messages.str());
  ground = &*f.ground;
  if (!unplaced[0]) unplaced[0] = left[sites.size()];
  for (const SiteAntenna& site : sites)
    if (!unplaced[0] && !pairLayout(*ground, site.antenna, point, reason))
      return "--pas-profil : " + reason;
  return std::nullopt;
}


}  // namespace

CellPlanner::CellPlanner(const MapOptions& options, const SiteFrame* sites,
                         const MapEngine& engine)
    : frames_(std::make_unique<CellFrames>(options, sites, engine)) {}

CellPlanner::~CellPlanner() = default;

bool CellPlanner::open(std::string& reason) {
  CellFrames& f = *frames_;
  // The cells' own frame, the same as the sites', since a frame's PROJ
  // context is not for concurrent use and a map may be using theirs;
  // the decoder's converter of the sites' coordinates, for the same.
  if (!f.sites || !f.sites->frame()) return true;
  f.frame = Frame::centredOn(f.sites->frame()->origin(), reason);
  if (!f.frame) return false;
  f.decoderSites = SiteFrame::create(f.sites->coordinates(), f.options.terrain.crs,
                                    f.sites->frame()->origin(), reason);
  if (!f.decoderSites) return false;
  if (f.options.terrain.terrain()) {
    std::optional<Dem> dem = Dem::open(f.options.terrain.dems, reason);
    if (!dem) return false;
    f.groundZone = dem->extentIn(*f.frame);
    std::optional<CrsTransform> toDem = dem->transformFrom(*f.frame, reason);
    if (!toDem) return false;
    f.toDem = std::make_shared<const CrsTransform>(std::move(*toDem));
    f.dem = std::move(dem);
  }
  return true;
}

SiteFrame* CellPlanner::decoderSites() {
  return frames_->decoderSites ? &*frames_->decoderSites : nullptr;
}

std::mutex& CellPlanner::converting() { return frames_->converting; }

const std::optional<FrameBox>& CellPlanner::groundZone() const { return frames_->groundZone; }

PlanAnswer CellPlanner::cell(const PlanRequest& request) {
  CellFrames& f = *frames_;
  std::string reason, field;
  const std::optional<MapOptions> asked = f.engine.options(request, reason, &field);
  if (!asked) return {400, refusalJson(reason, field)};
  const MapOptions& options = *asked;
  const std::optional<PlacedPoint> placed = place(f, *request.point, reason);
  if (!placed) return {kUnprocessable, errorJson(reason)};
  PointsOptions points;
  points.choices = options.choices;
  Mobile mobile;
  mobile.set(Vector3(static_cast<float>(placed->km.x), static_cast<float>(placed->km.y),
                     options.mobile.z),
             options.mobile.gain, options.mobile.loss);
  std::ostringstream rows, messages;
  // The cells' frame and ground: one click at a time, never waiting for a map.
  std::lock_guard<std::mutex> lock(f.framing);
  const Ground* ground = nullptr;
  std::vector<bool> unplaced{false};
  if (const std::optional<std::string> problem = placeCell(f, request.sites, mobile, ground, unplaced))
    return {kUnprocessable, errorJson(*problem)};
  if (ground) {
    points.ground = ground;
    points.terrainModel = options.terrainModel;
    points.itm = &options.itm;
  }
  points.unplaced = &unplaced;
  std::vector<std::size_t> best;
  points.best = &best;
  writePoints(rows, messages, request.sites, {mobile}, points);
  // The header, then a row per antenna.
  const std::vector<std::string> written = lines(rows.str());
  Json table = Json::array();
  for (std::size_t i = 1; i < written.size(); ++i) table.push_back(csvFields(written[i]));
  const std::vector<std::string> header = csvFields(written.at(0));
  // The best antenna's row: those switched off have none.
  const std::size_t antenna = best.at(0);
  const auto rowOfBest = static_cast<std::size_t>(
      std::count_if(request.sites.begin(), request.sites.begin() + static_cast<std::ptrdiff_t>(antenna),
                    [](const SiteAntenna& site) { return !site.off; }));
  const std::optional<std::size_t> chosen = bestRow(header, table, rowOfBest);
  const std::string typed = placed->text + "," + shortest(options.mobile.z);
  Json profile(nullptr);
  if (chosen && !unplaced[0] && f.options.terrain.terrain())
    if (const std::optional<std::string> svg =
            profileSvg(f, request.sites[antenna], antenna, mobile, typed, options))
      profile = *svg;
  return {200, jsonText(Json{{"mobile", typed},
                             {"km", {placed->km.x, placed->km.y}},
                             {"entetes", header},
                             {"lignes", table},
                             {"meilleure", chosen ? Json(*chosen) : Json(nullptr)},
                             {"profil", profile}})};
}

PlanAnswer CellPlanner::position(const std::string& body) {
  CellFrames& f = *frames_;
  std::string reason;
  const std::optional<FramePoint> km = decodePosition(body, reason);
  if (!km) return {400, errorJson(reason)};
  const std::optional<PlacedPoint> placed = place(f, *km, reason);
  if (!placed) return {kUnprocessable, errorJson(reason)};
  Json latlon(nullptr), ground(nullptr);
  if (f.frame) {
    std::lock_guard<std::mutex> lock(f.framing);
    if (const std::optional<GeoPoint> geographic = f.frame->toGeographic(placed->km))
      latlon = {geographic->latitude, geographic->longitude};
  }
  if (const std::optional<double> metres = groundHeightAt(f, placed->km)) ground = *metres;
  return {200, jsonText(Json{{"coordonnees", placed->given},
                             {"km", {placed->km.x, placed->km.y}},
                             {"latlon", latlon},
                             {"sol_m", ground}})};
}

}  // namespace liaison
