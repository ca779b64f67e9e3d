// The planner's clicks: POST /api/cellule (each antenna's row of points
// at a point, the best one's profile) and /api/position (a point in the
// sites' coordinates, on the earth and on the ground), in frames of
// their own so that a click never waits for a map.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "session/map_session.h"
#include "serve/plan_request.h"
#include "serve/plan_server.h"

namespace liaison {

class MapEngine;

struct CellFrames;

class CellPlanner {
 public:
  // The start's options and, on the earth, the sites' frame; the engine
  // whose options a request's cell is drawn with and whose kept ground
  // its samples are cut from.
  CellPlanner(const MapOptions& options, const SiteFrame* sites, const MapEngine& engine);
  ~CellPlanner();
  CellPlanner(const CellPlanner&) = delete;
  CellPlanner& operator=(const CellPlanner&) = delete;

  // On the earth, the cells' frame, the decoder's converter and, with
  // terrain, the DEM; false with the reason when one cannot be made.
  bool open(std::string& reason);

  // The converter of the sites' coordinates for the decoder, with the
  // lock its PROJ context needs; null on the plane.
  SiteFrame* decoderSites();
  std::mutex& converting();

  // The DEM's extent in the frame, with terrain on the earth.
  const std::optional<FrameBox>& groundZone() const;

  // The answer of /api/cellule to a decoded request.
  PlanAnswer cell(const PlanRequest& request);

  // The answer of /api/position to its body.
  PlanAnswer position(const std::string& body);

 private:
  std::unique_ptr<CellFrames> frames_;
};

}  // namespace liaison
