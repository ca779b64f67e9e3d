// The planner's downloads: POST /api/telecharger, ANTENNES of the page's
// sites or a file of the map, as carte would write it.
#pragma once

#include <atomic>
#include <string>

#include "session/map_session.h"
#include "serve/plan_request.h"
#include "serve/plan_server.h"
#include "sites/antennes_text.h"

namespace liaison {

class MapEngine;

class Downloads {
 public:
  // ANTENNES as given at the start, the frame of its sites on the earth
  // (else null) and the engine that draws a download's map, as a map's.
  Downloads(std::string antennasPath, const SiteFrame* sites, MapEngine& engine);
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // The comments of ANTENNES, which the downloaded one keeps; false with
  // the reason when they cannot be read.
  bool open(std::string& reason);

  // The answer of /api/telecharger to a decoded request: the file, with
  // the command line that writes it; the map's within its bound, ended
  // once cancel is set (the answer then any).
  PlanAnswer download(const PlanRequest& request, const std::atomic<bool>& cancel);

 private:
  std::string path_;
  const SiteFrame* sites_;
  MapEngine& engine_;
  AntennesComments comments_;  // of ANTENNES as the start read it
};

}  // namespace liaison
