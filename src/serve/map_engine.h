// The planner's maps: POST /api/carte, from the page's sites and options
// over the start's, with the ground read once at the start and each
// antenna's figures kept between maps; the answer's pictures, the
// threshold's line, the key, carte's warnings and the command line that
// draws the same map; the downloads' map files from the same figures.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/arguments.h"
#include "session/map_session.h"
#include "serve/plan_request.h"
#include "serve/plan_server.h"

namespace liaison {

class MapEngine {
 public:
  // ANTENNES as given at the start, the start's options and its
  // arguments after "serve" (ANTENNES among them); the frame of the sites
  // on the earth, and the ground read when the sites were.
  MapEngine(std::string antennasPath, const MapOptions& options, std::vector<std::string> arguments,
            const SiteFrame* sites, std::optional<Ground> ground);
  ~MapEngine();
  MapEngine(const MapEngine&) = delete;
  MapEngine& operator=(const MapEngine&) = delete;

  // Every sample of the DEM kept, when it fits its bound, else those the
  // start's map read (a zone beyond them is then refused); false, with
  // the reason, when neither can be.
  bool keepGround(std::string& reason);

  // The options of a request over the start's, or the reason (carte's
  // message) they are refused with and, in field when given, the one
  // field it is about (as the page sends it; empty when none); the sites
  // checked for its model.
  std::optional<MapOptions> options(const PlanRequest& request, std::string& reason,
                                    std::string* field = nullptr) const;

  // The answer of /api/carte to a request decoded from body; one map at
  // a time, the last ones kept by their bodies.
  PlanAnswer map(const PlanRequest& request, const std::string& body,
                 const std::atomic<bool>& cancel);

  // The files of a request's map (its preview's at its coarser step) as
  // carte writes the outputs of options (the request's, with outputs
  // named), from the figures kept as a map's; one map at a time.  Nothing
  // once cancel is set, or with the answer refusing it in refusal: the
  // map's bound on cells, carte's message.
  std::optional<MapBytes> files(const PlanRequest& request, const MapOptions& options,
                                const std::atomic<bool>& cancel, PlanAnswer& refusal);

  // The command line of carte that draws the request's map at its zone
  // and step, shell-quoted, with the outputs that outputs names (by
  // default, the map's SVG and PNG, named after ANTENNES).
  std::string commandLine(const PlanRequest& request, const MapOptions* outputs = nullptr) const;

  // ANTENNES' name without its folder and extension ("carte" for none):
  // the map files' names.
  std::string fileStem() const;

  // The samples kept by keepGround, unchanged after it: any thread may cut
  // a region from them; nothing without ground.
  const TerrainRegion* keptSamples() const;

 private:
  struct Kept;

  // The ITM options of the start's command line and of the request over
  // them, or the reason they are refused.
  std::optional<Arguments> itmArguments(const PlanRequest& request, std::string& reason) const;
  // The grid of a request's map, within the bound, or the answer refusing it.
  std::optional<Grid> grid(const PlanRequest& request, const MapOptions& options,
                           PlanAnswer& refusal) const;
  // What carte writes on standard error of a map drawn with these
  // options whose run wrote messages, a line each.
  std::vector<std::string> warnings(const PlanRequest& request, const MapOptions& options,
                                    const std::string& messages) const;
  KeptMap keptMap();
  // The answer kept for a request of this body, if any.
  std::optional<std::string> keptAnswer(const std::string& body);
  // The relief under kept's last map as the answer's JSON member (null
  // on the plane), shaded again only when its grid or region changed;
  // nothing when it cannot be shaded.
  std::optional<std::string> relief(const KeptMap& kept);

  std::string path_;
  MapOptions options_;
  std::vector<std::string> arguments_;
  const SiteFrame* sites_;
  std::unique_ptr<Kept> kept_;
};

}  // namespace liaison
