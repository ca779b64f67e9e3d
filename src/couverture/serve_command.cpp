#include "couverture/serve_command.h"

#include <mutex>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "console/format.h"
#include "couverture/points.h"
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
    "donne ses sites en km du repere.\n";

namespace {

using Json = nlohmann::json;

// 422: the request is well formed but gives no map.
constexpr int kUnprocessable = 422;

// The sites as the page sends them back.
Json siteFields(const SiteAntenna& site) {
  const Antenna& a = site.antenna;
  return {{"x", a.position.x},     {"y", a.position.y},   {"z", a.position.z},
          {"azimut", a.azimuth},   {"tilt", a.tilt},      {"frequence", a.frequency},
          {"puissance", a.power},  {"perte", a.loss},     {"fichier", site.patternFile},
          {"numero", site.patternNumber}};
}

class Planning {
 public:
  Planning(const std::string& antennasPath, const ServeOptions& options,
           std::vector<SiteAntenna> antennas, std::optional<SiteFrame> sites,
           std::optional<Ground> ground)
      : path_(antennasPath), options_(options.map), antennas_(std::move(antennas)),
        sites_(std::move(sites)),
        engine_(antennasPath, options.map, options.arguments, sites_ ? &*sites_ : nullptr,
                std::move(ground)) {
    context_.model = options_.choices.model;
    context_.heights = terrainHeights(options_.terrainModel);
    context_.patterns = &shelf_;
  }

  bool open(std::string& reason) {
    // The cells' own frame, the same as the sites', since a frame's PROJ
    // context is not for concurrent use and a map may be using theirs.
    if (sites_ && sites_->frame()) {
      cellFrame_ = Frame::centredOn(sites_->frame()->origin(), reason);
      if (!cellFrame_) return false;
    }
    return engine_.keepGround(reason) && shelf_.open(antennas_, reason);
  }

  std::string state() const {
    Json sites = Json::array();
    for (const SiteAntenna& site : antennas_) sites.push_back(siteFields(site));
    return Json{{"antennes", path_},
                {"sites", sites},
                {"options",
                 {{"seuil", options_.threshold},
                  {"z", options_.mobile.z},
                  {"gain", options_.mobile.gain},
                  {"perte", options_.mobile.loss}}}}
        .dump();
  }

  PlanAnswer map(const std::string& body, const std::atomic<bool>& cancel) {
    std::string reason;
    const std::optional<PlanRequest> request = decodePlan(body, context_, false, reason);
    if (!request) return {400, errorJson(reason)};
    return engine_.map(*request, cancel);
  }

  PlanAnswer cell(const std::string& body) {
    std::string reason;
    const std::optional<PlanRequest> request = decodePlan(body, context_, true, reason);
    if (!request) return {400, errorJson(reason)};
    const MapOptions options = withRequest(request->options);
    PointsOptions points;
    points.choices = options.choices;
    Mobile mobile;
    mobile.set(*request->point, options.mobile.gain, options.mobile.loss);
    std::ostringstream rows, messages;
    std::optional<Ground> ground;
    std::vector<bool> unplaced{false};
    if (const std::optional<std::string> problem = placeCell(request->sites, mobile, ground, unplaced))
      return {kUnprocessable, errorJson(*problem)};
    if (ground) {
      points.ground = &*ground;
      points.terrainModel = options.terrainModel;
      points.itm = &options.itm;
    }
    points.unplaced = &unplaced;
    std::vector<std::size_t> best;
    points.best = &best;
    writePoints(rows, messages, request->sites, {mobile}, points);
    // The header, then a row per antenna: the best one's is the row that
    // points --meilleure writes.
    const std::vector<std::string> written = lines(rows.str());
    return {200, Json{{"lignes", written}, {"meilleure", written.at(1 + best.at(0))}}.dump()};
  }

 private:
  // On the earth, the sites within the frame's range, the mobile placed
  // (or not: its rows undefined) and, with terrain, the ground under them
  // all, as points places them; the reason when a site has none.
  std::optional<std::string> placeCell(const std::vector<SiteAntenna>& sites, const Mobile& mobile,
                                       std::optional<Ground>& ground, std::vector<bool>& unplaced) {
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
    if (!options_.terrain.terrain()) return std::nullopt;
    named.push_back({"le mobile", point, nullptr, true});
    std::vector<bool> left;
    std::lock_guard<std::mutex> lock(cellFraming_);
    ground = loadGround(options_.terrain, *cellFrame_, boxOf(named), named, messages, &left);
    if (!ground) return firstLine(messages.str());
    unplaced[0] = left[sites.size()];
    for (const SiteAntenna& site : sites)
      if (!unplaced[0] && !pairLayout(*ground, site.antenna, point, reason))
        return "--pas-profil : " + reason;
    return std::nullopt;
  }

  MapOptions withRequest(const PlanOptions& asked) const {
    MapOptions options = options_;
    if (asked.threshold) options.threshold = *asked.threshold;
    if (asked.z) options.mobile.z = *asked.z;
    if (asked.gain) options.mobile.gain = *asked.gain;
    if (asked.loss) options.mobile.loss = *asked.loss;
    if (asked.zone) options.zone = *asked.zone;
    if (asked.step) options.step = *asked.step;
    options.png = "-";  // in memory: any name asks for the PNG
    options.progressOnTerminal = false;
    return options;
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
  std::mutex cellFraming_;           // one cell at a time in it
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
                     [&](const std::string& body) { return planning.cell(body); }});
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
