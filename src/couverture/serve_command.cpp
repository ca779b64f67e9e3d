#include "couverture/serve_command.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "console/decimal.h"
#include "console/format.h"
#include "coverage/path_report.h"
#include "couverture/points.h"
#include "couverture/serve_files.h"
#include "outputs/key_classes.h"
#include "outputs/profil_svg.h"
#include "sites/antennes_text.h"
#include "couverture/serve_map.h"
#include "serve/plan_request.h"
#include "serve/plan_server.h"
#include "serve/stop_signals.h"
#include "sites/message_text.h"

namespace liaison {

const char* const kServeHelp =
    "usage : couverture serve ANTENNES [options]\n"
    "La page de planification dans le navigateur : les antennes d'ANTENNES et la\n"
    "carte des options de carte, recalculees a chaque demande de la page. Une ligne\n"
    "sur la sortie standard donne son adresse ; Ctrl-C l'arrete.\n"
    "\n"
    "  --port N           le port (8080 par defaut ; 0 en prend un libre)\n"
    "  --adresse A        l'adresse d'ecoute (127.0.0.1 par defaut : cette machine\n"
    "                     seule)\n"
    "  --zone XMIN,XMAX,YMIN,YMAX, --pas KM, --z KM, --gain DB, --perte DB,\n"
    "  --seuil DBM, --fils N, --modele NOM, --arriere NOM et les parametres ITM :\n"
    "                     comme carte (la page peut changer zone, pas, seuil, z,\n"
    "                     gain, perte, modele, arriere et parametres ITM a chaque\n"
    "                     demande ; deygout et itm seulement avec --terrain)\n"
    "Le repere est fixe au depart (--origine, ou la premiere antenne) : la page\n"
    "donne ses sites dans les coordonnees d'ANTENNES.\n";

namespace {

using Json = nlohmann::json;

// 422: the request is well formed but gives no map.
constexpr int kUnprocessable = 422;

// JSON text, with any byte of a file's name or text that is no UTF-8 made
// U+FFFD, as JSON holds only UTF-8.
std::string jsonText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A float as JSON: the double of its shortest digits (0.03, not
// 0.029999999329447746), which a float's reading gives back as it.
Json shownFloat(float value) { return wholeDouble(shortest(value)).value_or(double{value}); }

// The sites as the page sends them back: x and y as ANTENNES gave them
// (doubles on the earth, floats on the plane), with their place in the
// frame.
Json siteFields(const SiteAntenna& site, bool doubleCoordinates) {
  const Antenna& a = site.antenna;
  const auto given = [&](double value) {
    return doubleCoordinates ? Json(value) : shownFloat(static_cast<float>(value));
  };
  return {{"x", given(site.source.givenX)},
          {"y", given(site.source.givenY)},
          {"z", shownFloat(a.position.z)},
          {"azimut", shownFloat(a.azimuth)},
          {"tilt", shownFloat(a.tilt)},
          {"frequence", shownFloat(a.frequency)},
          {"puissance", shownFloat(a.power)},
          {"perte", shownFloat(a.loss)},
          {"fichier", site.patternTyped},
          {"numero", site.patternNumber},
          {"actif", true},
          {"km", {shownFloat(a.position.x), shownFloat(a.position.y)}}};
}

const char* coordinatesName(SiteCoordinates coordinates) {
  switch (coordinates) {
    case SiteCoordinates::Geographic:
      return "geo";
    case SiteCoordinates::Crs:
      return "crs";
    case SiteCoordinates::Frame:
      break;
  }
  return "km";
}

// ITM's parameters by their options' names, as the command line gives
// them; those that exclude others null when not given.
Json itmFields(const itm::Parameters& p) {
  const auto& both = p.reliabilityConfidence;
  return {{"climat", p.climate},
          {"polarisation",
           p.polarization == itm::Polarization::Vertical ? "verticale" : "horizontale"},
          {"permittivite", p.permittivity},
          {"conductivite", p.conductivity},
          {"refractivite", p.refractivity},
          {"ns", p.surfaceRefractivity ? Json(*p.surfaceRefractivity) : Json(nullptr)},
          {"variabilite", p.variability},
          {"temps", p.time},
          {"lieux", p.location},
          {"situations", p.situation},
          {"fiabilite", both ? Json(both->first) : Json(nullptr)},
          {"confiance", both ? Json(both->second) : Json(nullptr)}};
}

// carte's key at a threshold, for the page's.
Json classFields(double threshold) {
  Json classes = Json::array();
  for (const KeyClass& c : keyClasses(threshold))
    classes.push_back({{"de", c.from ? Json(*c.from) : Json(nullptr)},
                       {"a", c.to ? Json(*c.to) : Json(nullptr)},
                       {"couleur", format("#%02x%02x%02x", c.colour.r, c.colour.g, c.colour.b)},
                       {"texte", c.text}});
  return classes;
}

// A point of the frame as the sites' own coordinates give it: their
// shortest digits, and where those put it back.
struct PlacedPoint {
  std::array<double, 2> given{};
  std::string text;  // "A,B"
  FramePoint km;
};

// A row of points' CSV as its fields (its numbers hold no comma).
std::vector<std::string> csvFields(const std::string& row) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t at; (at = row.find(',', from)) != std::string::npos; from = at + 1)
    fields.push_back(row.substr(from, at - from));
  fields.push_back(row.substr(from));
  return fields;
}

class Planning {
 public:
  Planning(const std::string& antennasPath, const ServeOptions& options,
           std::vector<SiteAntenna> antennas, std::optional<SiteFrame> sites,
           std::optional<Ground> ground)
      : path_(antennasPath),
        options_(options.map),
        antennas_(std::move(antennas)),
        sites_(std::move(sites)),
        engine_(antennasPath, options.map, options.arguments, sites_ ? &*sites_ : nullptr,
                std::move(ground)) {
    context_.model = options_.choices.model;
    context_.heights = terrainHeights(options_.terrainModel);
    context_.patterns = &shelf_;
  }

  bool open(std::string& reason) {
    // The cells' own frame, the same as the sites', since a frame's PROJ
    // context is not for concurrent use and a map may be using theirs;
    // the decoder's converter of the sites' coordinates, for the same.
    if (sites_ && sites_->frame()) {
      cellFrame_ = Frame::centredOn(sites_->frame()->origin(), reason);
      if (!cellFrame_) return false;
      decoderSites_ = SiteFrame::create(sites_->coordinates(), options_.terrain.crs,
                                        sites_->frame()->origin(), reason);
      if (!decoderSites_) return false;
      context_.sites = &*decoderSites_;
      context_.converting = &converting_;
      downloadSites_ = SiteFrame::create(sites_->coordinates(), options_.terrain.crs,
                                         sites_->frame()->origin(), reason);
      if (!downloadSites_) return false;
      if (options_.terrain.terrain()) {
        std::optional<Dem> dem = Dem::open(options_.terrain.dems, reason);
        if (!dem) return false;
        groundZone_ = dem->extentIn(*cellFrame_);
        std::optional<CrsTransform> toDem = dem->transformFrom(*cellFrame_, reason);
        if (!toDem) return false;
        cellToDem_ = std::make_shared<const CrsTransform>(std::move(*toDem));
        cellDem_ = std::move(dem);
      }
    }
    if (!engine_.keepGround(reason) || !shelf_.open(antennas_, reason)) return false;
    patterns_ = patterns();
    return true;
  }

  std::string state() const {
    Json sites = Json::array();
    for (const SiteAntenna& site : antennas_)
      sites.push_back(siteFields(site, context_.sites != nullptr));
    const Frame* frame = sites_ ? sites_->frame() : nullptr;
    const TerrainOptions& terrain = options_.terrain;
    const Zone zone = options_.zone.value_or(defaultZone(antennas_));
    return jsonText(Json{
        {"antennes", path_},
        {"nom", std::filesystem::path(path_).filename().string()},
        {"repere",
         {{"coordonnees", coordinatesName(terrain.coordinates)},
          {"crs", terrain.coordinates == SiteCoordinates::Crs ? Json(terrain.crs) : Json(nullptr)},
          {"origine",
           frame ? Json{frame->origin().latitude, frame->origin().longitude} : Json(nullptr)}}},
        {"terrain", groundZone_ ? Json{{"zone",
                                        {groundZone_->xMin, groundZone_->xMax, groundZone_->yMin,
                                         groundZone_->yMax}}}
                                : Json(nullptr)},
        {"sites", sites},
        {"options",
         {{"seuil", options_.threshold},
          {"z", shownFloat(options_.mobile.z)},
          {"gain", shownFloat(options_.mobile.gain)},
          {"perte", shownFloat(options_.mobile.loss)},
          {"zone", {zone.xMin, zone.xMax, zone.yMin, zone.yMax}},
          {"pas", options_.step.value_or((zone.xMax - zone.xMin) / 1000)},
          {"modele", options_.terrainModel != TerrainModel::None
                         ? std::string(terrainModelName(options_.terrainModel))
                         : std::string(modelName(options_.choices.model))},
          {"arriere", std::string(backHalfName(options_.choices.backHalf))},
          {"itm", itmFields(options_.itm)}}},
        {"diagrammes", patterns_},
        {"classes", classFields(options_.threshold)}});
  }

  PlanAnswer map(const std::string& body, const std::atomic<bool>& cancel) {
    std::string reason;
    const std::optional<PlanRequest> request = decodePlan(body, context_, PlanAsk::Map, reason);
    if (!request) return {400, errorJson(reason)};
    return engine_.map(*request, cancel);
  }

  PlanAnswer cell(const std::string& body) {
    std::string reason;
    const std::optional<PlanRequest> request = decodePlan(body, context_, PlanAsk::Cell, reason);
    if (!request) return {400, errorJson(reason)};
    const std::optional<MapOptions> asked = engine_.options(*request, reason);
    if (!asked) return {400, errorJson(reason)};
    const MapOptions& options = *asked;
    const std::optional<PlacedPoint> placed = place(*request->point, reason);
    if (!placed) return {kUnprocessable, errorJson(reason)};
    PointsOptions points;
    points.choices = options.choices;
    Mobile mobile;
    mobile.set(Vector3(static_cast<float>(placed->km.x), static_cast<float>(placed->km.y),
                       options.mobile.z),
               options.mobile.gain, options.mobile.loss);
    std::ostringstream rows, messages;
    // The cells' frame and ground: one click at a time, never waiting for a map.
    std::lock_guard<std::mutex> lock(cellFraming_);
    const Ground* ground = nullptr;
    std::vector<bool> unplaced{false};
    if (const std::optional<std::string> problem = placeCell(request->sites, mobile, ground, unplaced))
      return {kUnprocessable, errorJson(*problem)};
    if (ground) {
      points.ground = ground;
      points.terrainModel = options.terrainModel;
      points.itm = &options.itm;
    }
    points.unplaced = &unplaced;
    std::vector<std::size_t> best;
    points.best = &best;
    writePoints(rows, messages, request->sites, {mobile}, points);
    // The header, then a row per antenna.
    const std::vector<std::string> written = lines(rows.str());
    Json table = Json::array();
    for (std::size_t i = 1; i < written.size(); ++i) table.push_back(csvFields(written[i]));
    const std::vector<std::string> header = csvFields(written.at(0));
    const std::optional<std::size_t> chosen = bestRow(header, table, best.at(0));
    const std::string typed = placed->text + "," + shortest(options.mobile.z);
    Json profile(nullptr);
    if (chosen && !unplaced[0] && options_.terrain.terrain())
      if (const std::optional<std::string> svg =
              profileSvg(request->sites[*chosen], *chosen, mobile, typed))
        profile = *svg;
    return {200, jsonText(Json{{"mobile", typed},
                               {"km", {placed->km.x, placed->km.y}},
                               {"entetes", header},
                               {"lignes", table},
                               {"meilleure", chosen ? Json(*chosen) : Json(nullptr)},
                               {"profil", profile}})};
  }

  PlanAnswer position(const std::string& body) {
    std::string reason;
    const std::optional<FramePoint> km = decodePosition(body, reason);
    if (!km) return {400, errorJson(reason)};
    const std::optional<PlacedPoint> placed = place(*km, reason);
    if (!placed) return {kUnprocessable, errorJson(reason)};
    Json latlon(nullptr), ground(nullptr);
    if (cellFrame_) {
      std::lock_guard<std::mutex> lock(cellFraming_);
      if (const std::optional<GeoPoint> geographic = cellFrame_->toGeographic(placed->km))
        latlon = {geographic->latitude, geographic->longitude};
    }
    if (const std::optional<double> metres = groundHeightAt(placed->km)) ground = *metres;
    return {200, jsonText(Json{{"coordonnees", placed->given},
                               {"km", {placed->km.x, placed->km.y}},
                               {"latlon", latlon},
                               {"sol_m", ground}})};
  }

  PlanAnswer download(const std::string& body) {
    std::string reason;
    const std::optional<PlanRequest> request =
        decodePlan(body, context_, PlanAsk::Download, reason);
    if (!request) return {400, errorJson(reason)};
    const DownloadFormat* format = downloadFormat(request->format);
    if (!format)
      return {400, errorJson("format « " + request->format +
                             " » inconnu (antennes, svg, png, csv, geotiff ou kmz)")};
    const std::string name = std::filesystem::path(path_).filename().string();
    if (format->extension[0] == '\0') {
      const std::optional<std::string> text =
          antennesText(request->sites, context_.sites != nullptr, reason);
      if (!text) return {kUnprocessable, errorJson(reason)};
      return PlanAnswer::attachment(*text, format->contentType, attachmentName(name));
    }
    if (format->earthOnly && !sites_)
      return {kUnprocessable, errorJson(std::string(format->name) +
                                        " : seulement sur la terre (--geo, --crs ou --origine)")};
    std::optional<MapOptions> asked = engine_.options(*request, reason);
    if (!asked) return {400, errorJson(reason)};
    MapOptions& options = *asked;
    const std::string stem = fileStem(path_);
    askFormat(options, *format, stem);
    std::ostringstream summary, messages;
    MapTally tally;
    std::unique_lock<std::mutex> lock(downloading_);
    const std::optional<MapBytes> bytes =
        drawSitesInMemory(path_, request->sites, downloadSites_ ? &*downloadSites_ : nullptr,
                          options, 1, nullptr, tally, summary, messages);
    lock.unlock();
    if (!bytes) return {kUnprocessable, errorJson(firstLine(messages.str()))};
    const std::optional<std::string> file = formatBytes(*bytes, *format, stem);
    if (!file) return {kUnprocessable, errorJson("archive KMZ impossible a ecrire")};
    PlanAnswer answer = PlanAnswer::attachment(*file, format->contentType,
                                               attachmentName(stem + format->extension));
    answer.command = engine_.commandLine(*request, &options);
    return answer;
  }

 private:
  bool cellGrounded() const { return cellDem_ || cellGround_; }

  // The ground of the named points as points and profil read it from the
  // DEM, its samples cut from those the engine kept (read from the DEM
  // where they do not hold it); false with carte's message on err.  The
  // caller holds cellFraming_.
  bool cutGround(const std::vector<NamedPoint>& named, std::ostream& err, std::vector<bool>* left) {
    const Dem& dem = cellGround_ ? cellGround_->dem : *cellDem_;
    std::optional<TerrainRegion> region;
    if (const TerrainRegion* kept = engine_.keptSamples()) {
      std::ostringstream beyond;
      region = loadRegion(dem, *cellFrame_, boxOf(named), named, beyond, left, kept, cellToDem_);
    }
    if (!region)
      region = loadRegion(dem, *cellFrame_, boxOf(named), named, err, left, nullptr, cellToDem_);
    if (!region) return false;
    const double stepM = options_.terrain.profileStepM.value_or(region->northSouthSpacingM());
    if (cellGround_) {
      cellGround_->region = std::move(*region);
      cellGround_->stepM = stepM;
    } else {
      cellGround_ = Ground{std::move(*cellDem_), std::move(*region), options_.terrain.k, stepM};
      cellDem_.reset();
    }
    return true;
  }

  // Each pattern file of ANTENNES by its name as typed: its antennas'
  // numbers, titles and gains, read once.
  Json patterns() {
    Json files = Json::object();
    for (const SiteAntenna& site : antennas_) {
      if (files.contains(site.patternTyped)) continue;
      Json antennas = Json::array();
      Antenna read;
      std::string reason;
      for (std::int64_t n = 1; shelf_.read(site.patternTyped, n, read, reason); ++n)
        antennas.push_back({{"numero", n},
                            {"nom", shownText(shelf_.title(site.patternTyped, n))},
                            {"gain", shownFloat(read.gain)}});
      files[site.patternTyped] = antennas;
    }
    return files;
  }

  // A frame point as the sites' own coordinates, in their shortest
  // digits, and where those put it back as a line's would be; on the
  // plane, the float a line keeps.
  std::optional<PlacedPoint> place(FramePoint km, std::string& reason) {
    PlacedPoint placed;
    if (!decoderSites_) {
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
    std::lock_guard<std::mutex> lock(converting_);
    const std::optional<std::array<double, 2>> given = decoderSites_->given(km);
    if (!given) {
      reason = "point sans coordonnees dans celles d'ANTENNES";
      return std::nullopt;
    }
    placed.text = shortestDouble((*given)[0]) + "," + shortestDouble((*given)[1]);
    placed.given = *given;
    const std::optional<FramePoint> back = (*decoderSites_)((*given)[0], (*given)[1], reason);
    if (!back) return std::nullopt;
    placed.km = *back;
    return placed;
  }

  // The row of the best antenna, as points --meilleure keeps it: none
  // where no antenna has a power.
  static std::optional<std::size_t> bestRow(const std::vector<std::string>& header,
                                            const Json& table, std::size_t best) {
    std::size_t column = 0;
    while (column < header.size() && header[column].rfind("puissance", 0) != 0) ++column;
    if (best >= table.size() || column == header.size()) return std::nullopt;
    const std::optional<double> power = wholeDouble(table[best][column].get<std::string>());
    if (!power || !std::isfinite(*power)) return std::nullopt;
    return best;
  }

  // The SVG profil draws of the path from the antenna (row from 0) to the
  // mobile, over the ground of those two alone, as profil reads it;
  // nothing where profil draws none.  The caller holds cellFraming_.
  std::optional<std::string> profileSvg(const SiteAntenna& site, std::size_t row,
                                        const Mobile& mobile, const std::string& typed) {
    PathRequest path;
    path.site = site;
    path.mobile.set(mobile.position, 0, 0);
    const std::string name = "antenne " + std::to_string(row + 1);
    const SiteSource mobileSource{"--mobile", typed, std::nullopt};
    const std::vector<NamedPoint> named = {
        {"le site de l'" + name, {site.antenna.position.x, site.antenna.position.y}, &site.source},
        {"le mobile", {mobile.position.x, mobile.position.y}, &mobileSource}};
    std::ostringstream messages;
    if (!cutGround(named, messages, nullptr)) return std::nullopt;
    path.ground = &*cellGround_;
    PathFailure failure;
    const std::optional<PathReport> report = pathReport(path, failure);
    if (!report) return std::nullopt;
    std::ostringstream svg;
    writeProfileSvg(svg, *report, name);
    return svg.str();
  }

  // The ground's height at a frame point, m, when the run has ground and
  // the point lies on it.
  std::optional<double> groundHeightAt(FramePoint point) {
    if (!cellGrounded() || !cellFrame_) return std::nullopt;
    const std::vector<NamedPoint> named = {{"le point", point, nullptr, true}};
    std::ostringstream messages;
    std::vector<bool> left;
    std::lock_guard<std::mutex> lock(cellFraming_);
    if (!cutGround(named, messages, &left) || left.at(0)) return std::nullopt;
    const double metres = cellGround_->region.groundAt(point);
    if (!std::isfinite(metres)) return std::nullopt;
    return metres;
  }

  // On the earth, the sites within the frame's range, the mobile placed
  // (or not: its rows undefined) and, with terrain, the ground under them
  // all, as points places them; the reason when a site has none.  The
  // caller holds cellFraming_.
  std::optional<std::string> placeCell(const std::vector<SiteAntenna>& sites, const Mobile& mobile,
                                       const Ground*& ground, std::vector<bool>& unplaced) {
    if (!cellFrame_) return std::nullopt;
    std::ostringstream messages;
    std::vector<NamedPoint> named;
    for (std::size_t i = 0; i < sites.size(); ++i)
      named.push_back({"l'antenne " + std::to_string(i + 1),
                       {sites[i].antenna.position.x, sites[i].antenna.position.y}, &sites[i].source});
    if (!withinRange(named, messages)) return firstLine(messages.str());
    const FramePoint point{mobile.position.x, mobile.position.y};
    std::string reason;
    if (!withinFrameRange(point, "", reason)) {
      unplaced[0] = true;
      return std::nullopt;
    }
    if (!cellGrounded()) return std::nullopt;
    named.push_back({"le mobile", point, nullptr, true});
    std::vector<bool> left;
    if (!cutGround(named, messages, &left)) return firstLine(messages.str());
    ground = &*cellGround_;
    unplaced[0] = left[sites.size()];
    for (const SiteAntenna& site : sites)
      if (!unplaced[0] && !pairLayout(*ground, site.antenna, point, reason))
        return "--pas-profil : " + reason;
    return std::nullopt;
  }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> read;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      read.push_back(line);
    }
    return read;
  }

  // carte's message, without its "couverture: ".
  static std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    const std::string prefix = "couverture: ";
    if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
    return line.empty() ? "carte impossible" : line;
  }

  std::string path_;
  MapOptions options_;
  std::vector<SiteAntenna> antennas_;
  std::optional<SiteFrame> sites_;  // on the earth: fixed when ANTENNES was read; for maps
  std::optional<Frame> cellFrame_;   // the same frame, for cells
  std::mutex cellFraming_;           // one cell at a time in it and in cellGround_
  // With terrain, the cells' DEM: opened at the start, then with the last
  // click's region.
  std::optional<Dem> cellDem_;
  std::shared_ptr<const CrsTransform> cellToDem_;  // from cellFrame_ to it
  std::optional<Ground> cellGround_;
  std::optional<SiteFrame> decoderSites_;  // the same frame, for the decoder and the points clicked
  std::mutex converting_;                  // one conversion at a time in it
  std::optional<FrameBox> groundZone_;     // the DEM's extent in the frame
  Json patterns_;                          // for /api/etat
  std::optional<SiteFrame> downloadSites_;  // the same frame, for the downloads' maps
  std::mutex downloading_;                  // one download's map at a time in it
  PatternShelf shelf_;
  PlanContext context_;
  MapEngine engine_;  // after sites_, whose frame it uses
};

}  // namespace

int serveMaps(const std::string& antennasPath, const ServeOptions& options, std::ostream& out,
              std::ostream& err) {
  std::vector<SiteAntenna> antennas;
  std::optional<SiteFrame> sites;
  std::optional<Ground> ground;
  if (const int status = readMapSites(antennasPath, options.map, antennas, sites, err, &ground))
    return status;
  Planning planning(antennasPath, options, std::move(antennas), std::move(sites), std::move(ground));
  std::string reason;
  if (!planning.open(reason)) {
    err << "couverture: " << reason << '\n';
    return 1;
  }
  StopSignals signals;
  PlanServer server({[&] { return planning.state(); },
                     [&](const std::string& body, const std::atomic<bool>& cancel) {
                       return planning.map(body, cancel);
                     },
                     [&](const std::string& body) { return planning.cell(body); },
                     [&](const std::string& body) { return planning.position(body); },
                     [&](const std::string& body) { return planning.download(body); }});
  if (!server.bind(options.address, options.port, reason)) {
    err << "couverture: " << reason << '\n';
    return 1;
  }
  if (!loopbackAddress(options.address))
    err << "couverture: avertissement : quiconque atteint " << options.address
        << " peut utiliser ce serveur\n";
  out << "Page de planification : http://" << hostName(options.address) << ':' << server.port()
      << "/ (Ctrl-C pour arreter)" << std::endl;
  signals.onSignal([&] { server.stop(); });
  server.listen();
  signals.endAsSignalled();
  return 0;
}

}  // namespace liaison
