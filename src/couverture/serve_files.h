// The planner's downloads: POST /api/telecharger, ANTENNES of the page's
// sites or a file of the map, as carte would write it.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "couverture/carte.h"
#include "serve/plan_request.h"
#include "serve/plan_server.h"
#include "sites/antennes_text.h"

namespace liaison {

class MapEngine;

class Downloads {
 public:
  // ANTENNES as given at the start, the frame of its sites on the earth
  // (else null) and the engine whose options and command line a
  // download's map has.
  Downloads(std::string antennasPath, const SiteFrame* sites, const MapEngine& engine);
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // On the earth, the downloads' own converter of the sites' coordinates
  // (a map may be using the sites'); the comments of ANTENNES, which the
  // downloaded one keeps; false with the reason when either cannot be had.
  bool open(const std::string& crs, std::string& reason);

  // The answer of /api/telecharger to a decoded request: the file, with
  // the command line that writes it.
  PlanAnswer download(const PlanRequest& request);

 private:
  std::string path_;
  const SiteFrame* sites_;
  const MapEngine& engine_;
  std::optional<SiteFrame> downloadSites_;  // the same frame, for the downloads' maps
  std::mutex downloading_;                  // one download's map at a time in it
  AntennesComments comments_;               // of ANTENNES as the start read it
};

}  // namespace liaison
