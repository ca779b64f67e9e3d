// Arbitrary bytes as a request body of couverture serve, decoded against
// a shelf holding the pattern file "p.txt" (two antennas), the request
// decoder's whole input.  The decoder
// must end, and what it accepts must be what ANTENNES would accept: at
// most 256 sites, each in liaison's ranges with a pattern number of its
// file, finite options, a preview of 1 to 64.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pattern_generator.h"
#include "serve/plan_request.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

liaison::PatternShelf* shelf = nullptr;

bool finite(liaison::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  const std::string folder =
      (fs::temp_directory_path() / ("liaison-plan-fuzz-" + std::to_string(getpid()))).string();
  fs::create_directories(folder);
  // Named as a request names it, from the folder it is in.
  fs::current_path(folder);
  {
    std::ofstream file("p.txt", std::ios::binary);
    liaison::writePatternFile(file, 2, false);
  }
  liaison::SiteAntenna site;
  site.patternFile = "p.txt";
  site.patternTyped = "p.txt";
  static liaison::PatternShelf opened;
  std::string reason;
  check(opened.open({site}, reason));
  shelf = &opened;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  liaison::PlanContext context;
  context.patterns = shelf;
  std::string reason;
  for (const liaison::PlanAsk ask :
       {liaison::PlanAsk::Map, liaison::PlanAsk::Cell, liaison::PlanAsk::Download}) {
    const bool point = ask == liaison::PlanAsk::Cell;
    const std::optional<liaison::PlanRequest> request =
        liaison::decodePlan(body, context, ask, reason);
    if (!request) {
      check(!reason.empty());
      continue;
    }
    check(!request->sites.empty() && request->sites.size() <= liaison::kMostPlanSites);
    for (const liaison::SiteAntenna& s : request->sites) {
      check(finite(s.antenna.position) && liaison::validAzimuth(s.antenna.azimuth) &&
            liaison::validTilt(s.antenna.tilt) && std::isfinite(s.antenna.power) &&
            std::isfinite(s.antenna.frequency) && std::isfinite(s.antenna.loss));
      check(s.patternNumber >= 1 && s.patternNumber <= 2);
    }
    check(request->coarser >= 1 && request->coarser <= 64);
    check(request->point.has_value() == point &&
          (!point || (std::isfinite(request->point->x) && std::isfinite(request->point->y))));
    const liaison::PlanOptions& o = request->options;
    check(!o.threshold || std::isfinite(*o.threshold));
    check(!o.step || std::isfinite(*o.step));
    check(!o.zone || (std::isfinite(o.zone->xMin) && std::isfinite(o.zone->yMax)));
  }
  return 0;
}
