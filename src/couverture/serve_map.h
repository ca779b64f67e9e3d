// The planner's maps: POST /api/carte, from the page's sites and options
// over the start's, with the ground read once at the start and each
// antenna's figures kept between maps; the answer's pictures, the
// threshold's line, the key and the command line that draws the same map.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "couverture/carte.h"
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
  // message) they are refused with; the sites checked for its model.
  std::optional<MapOptions> options(const PlanRequest& request, std::string& reason) const;

  // The answer of /api/carte to a decoded request; one map at a time.
  PlanAnswer map(const PlanRequest& request, const std::atomic<bool>& cancel);

  // The command line of carte that draws the request's map, shell-quoted;
  // with outputs, the files they name written too.
  std::string commandLine(const PlanRequest& request, const MapOptions* outputs = nullptr) const;

  // The samples kept by keepGround, unchanged after it: any thread may cut
  // a region from them; nothing without ground.
  const TerrainRegion* keptSamples() const;

 private:
  struct Kept;

  std::string path_;
  MapOptions options_;
  std::vector<std::string> arguments_;
  const SiteFrame* sites_;
  std::unique_ptr<Kept> kept_;
};

}  // namespace liaison
