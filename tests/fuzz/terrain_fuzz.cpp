// Arbitrary bytes as couverture's --origine LAT,LON and --mobile X,Y,Z
// (the text before the first newline and after it; the first byte says
// whether the mobile is in the frame's km or, like --geo, in degrees).
// The readers must end and accept only finite numbers; a frame exists
// exactly for an origin within the earth's ranges, and a mobile placed in
// it is finite, or refused with a message that shows no "nan".
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "sites/coordinates_text.h"
#include "terrain/frame.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t newline = std::min(all.find('\n'), all.size());
  const std::string_view originText = all.substr(0, newline);
  const std::string_view mobileText = newline < all.size() ? all.substr(newline + 1) : all;
  const bool geographic = data[0] & 1;

  const std::optional<liaison::GeoPoint> origin = liaison::readOriginOption(originText);
  const std::optional<liaison::TypedMobile> mobile = liaison::readMobileOption(mobileText);
  if (mobile) check(std::isfinite(mobile->x) && std::isfinite(mobile->y) && std::isfinite(mobile->z));
  if (!origin) return 0;
  check(std::isfinite(origin->latitude) && std::isfinite(origin->longitude));
  std::string problem;
  const std::optional<liaison::Frame> frame = liaison::Frame::centredOn(*origin, problem);
  const bool inRange = origin->latitude >= -90 && origin->latitude <= 90 &&
                       origin->longitude >= -180 && origin->longitude <= 180;
  check(frame.has_value() == inRange);
  if (!frame) {
    check(!problem.empty() && problem.find("nan") == std::string::npos);
    return 0;
  }
  if (!mobile) return 0;
  std::optional<liaison::FramePoint> point = liaison::FramePoint{mobile->x, mobile->y};
  if (geographic) {
    problem.clear();
    point = frame->fromGeographic({mobile->x, mobile->y}, problem);
    if (!point) {
      check(!problem.empty() && problem.find("nan") == std::string::npos);
      return 0;
    }
  }
  check(std::isfinite(point->x) && std::isfinite(point->y));
  problem.clear();
  if (!liaison::withinFrameRange(*point, "le mobile", problem))
    check(!problem.empty() && problem.find("nan") == std::string::npos &&
          problem.find("inf") == std::string::npos);
  return 0;
}
