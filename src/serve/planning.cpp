/*
 * Runs the planning server from start to signal. serveMaps reads the sites, builds one Planning
 * over them, opens it, and binds a PlanServer whose callbacks call into it. Bodies for a map, a
 * cell or a download are first decoded against the shared context_, then go to the engine, the
 * cells or the downloads. open must succeed before any answer, since it completes that context and
 * builds the pattern list that state sends.
 */
#include "serve/planning.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "serve/cell_planner.h"
#include "serve/downloads.h"
#include "serve/answer_json.h"
#include "serve/map_engine.h"
#include "serve/plan_state.h"
#include "serve/plan_request.h"
#include "serve/plan_server.h"
#include "serve/stop_signals.h"

namespace liaison {

namespace {

// The API's answers, each from the room of its own, over the sites read
// at the start: the frame, the ground and the pattern files.
class Planning {
 public:
  // Members initialise in the order they are declared, so sites_ is already in place when its
  // address goes to engine_, cells_ and downloads_. Those pointers aim inside this object, null
  // when there is no site frame.
  Planning(const std::string& antennasPath, const ServeOptions& options,
           std::vector<SiteAntenna> antennas, std::optional<SiteFrame> sites,
           std::optional<Ground> ground)
      : path_(antennasPath),
        options_(options.map),
        antennas_(std::move(antennas)),
        sites_(std::move(sites)),
        engine_(antennasPath, options.map, options.arguments, sites_ ? &*sites_ : nullptr,
                std::move(ground)),
        cells_(options_, sites_ ? &*sites_ : nullptr, engine_),
        downloads_(antennasPath, sites_ ? &*sites_ : nullptr, engine_) {
    // Only the address of shelf_ is taken here; its files are read later, in open.
    context_.model = options_.choices.model;
    context_.heights = terrainHeights(options_.terrainModel);
    context_.patterns = &shelf_;
  }

  bool open(std::string& reason) {
    if (!cells_.open(reason)) return false;
    // Decoding uses the frame of cells_, not sites_. When there is none, context_.sites is left
    // alone, and state reads it as the sign of double coordinates.
    if (SiteFrame* decoding = cells_.decoderSites()) {
      context_.sites = decoding;
      context_.converting = &cells_.converting();
    }
    if (!downloads_.open(reason)) return false;
    // The shelf must be open before patternList reads titles and gains from it; the list is then
    // kept, so state never reads the shelf again.
    if (!engine_.keepGround(reason) || !shelf_.open(antennas_, reason)) return false;
    patterns_ = patternList(antennas_, shelf_);
    return true;
  }

  std::string state() const {
    return stateJson({path_, antennas_, sites_ ? &*sites_ : nullptr, context_.sites != nullptr,
                      cells_.groundZone(), patterns_},
                     options_);
  }

  // A body that fails to decode gets a 400 carrying the reason and the field at fault, and the
  // engine is not called.
  PlanAnswer map(const std::string& body, const std::atomic<bool>& cancel) {
    std::string reason, field;
    const std::optional<PlanRequest> request = decodePlan(body, context_, PlanAsk::Map, reason, &field);
    if (!request) return {400, refusalJson(reason, field)};
    return engine_.map(*request, body, cancel);
  }

  PlanAnswer cell(const std::string& body) {
    std::string reason, field;
    const std::optional<PlanRequest> request = decodePlan(body, context_, PlanAsk::Cell, reason, &field);
    if (!request) return {400, refusalJson(reason, field)};
    return cells_.cell(*request);
  }

  PlanAnswer position(const std::string& body) { return cells_.position(body); }

  PlanAnswer download(const std::string& body, const std::atomic<bool>& cancel) {
    std::string reason, field;
    const std::optional<PlanRequest> request =
        decodePlan(body, context_, PlanAsk::Download, reason, &field);
    if (!request) return {400, refusalJson(reason, field)};
    return downloads_.download(*request, cancel);
  }

 private:
  std::string path_;
  MapOptions options_;
  std::vector<SiteAntenna> antennas_;
  std::optional<SiteFrame> sites_;  // on the earth: fixed when ANTENNES was read; for maps
  nlohmann::json patterns_;         // for /api/etat
  PatternShelf shelf_;
  PlanContext context_;
  MapEngine engine_;  // after sites_, whose frame it uses
  CellPlanner cells_;       // after engine_, whose options and ground they use
  Downloads downloads_;     // the same
};

}  // namespace

int serveMaps(const std::string& antennasPath, const ServeOptions& options, std::ostream& out,
              std::ostream& err) {
  MapSession session;
  if (const int status = session.read(antennasPath, options.map, err, false)) return status;
  // The zone cut to the ground is the page's, as if given.
  ServeOptions serving = options;
  // Zone and step change together, in a copy; address and port are still read from options.
  if (const std::optional<CutZone>& cut = session.cut()) {
    serving.map.zone = cut->zone;
    serving.map.step = cut->step;
  }
  Planning planning(antennasPath, serving, session.antennas(), session.takeSites(), session.takeGround());
  std::string reason;
  if (!planning.open(reason)) {
    err << "couverture: " << reason << '\n';
    return 1;
  }
  StopSignals signals;
  // Planner is filled by position: state, map, cell, position, download. map and download share
  // one type, as do cell and position, so swapping them would still compile.
  PlanServer server({[&] { return planning.state(); },
                     [&](const std::string& body, const std::atomic<bool>& cancel) {
                       return planning.map(body, cancel);
                     },
                     [&](const std::string& body) { return planning.cell(body); },
                     [&](const std::string& body) { return planning.position(body); },
                     [&](const std::string& body, const std::atomic<bool>& cancel) {
                       return planning.download(body, cancel);
                     }});
  if (!server.bind(options.address, options.port, reason)) {
    err << "couverture: " << reason << '\n';
    return 1;
  }
  if (!loopbackAddress(options.address))
    err << "couverture: avertissement : quiconque atteint " << options.address
        << " peut utiliser ce serveur\n";
  // The port is asked of the server after bind, because a requested 0 becomes a free one. The line
  // is flushed before listen blocks.
  out << "Page de planification : http://" << hostName(options.address) << ':' << server.port()
      << "/ (Ctrl-C pour arreter)" << std::endl;
  // Set before listen, which returns only once stopped; a stop that comes first makes it return at
  // once.
  signals.onSignal([&] { server.stop(); });
  server.listen();
  signals.endAsSignalled();
  return 0;
}

}  // namespace liaison
