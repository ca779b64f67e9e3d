#include "terrain/frame.h"

#include <proj.h>

#include <cmath>

#include "console/format.h"
#include "console/guillemets.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;

}  // namespace

struct CrsTransform::State {
  PJ_CONTEXT* context = nullptr;
  PJ* operation = nullptr;
  ~State() {
    if (operation) proj_destroy(operation);
    if (context) proj_context_destroy(context);
  }
};

void CrsTransform::Release::operator()(State* state) const { delete state; }

CrsTransform::CrsTransform(std::unique_ptr<State> state) : state_(state.release()) {}
CrsTransform::CrsTransform(CrsTransform&&) noexcept = default;
CrsTransform& CrsTransform::operator=(CrsTransform&&) noexcept = default;
CrsTransform::~CrsTransform() = default;

std::optional<CrsTransform> CrsTransform::between(const std::string& source,
                                                  const std::string& target,
                                                  std::string& problem) {
  auto state = std::make_unique<State>();
  state->context = proj_context_create();
  if (!state->context) {
    problem = "PROJ ne demarre pas";
    return std::nullopt;
  }
  // PROJ's own messages would reach standard error; its error code is read instead.
  proj_log_level(state->context, PJ_LOG_NONE);
  PJ* raw = proj_create_crs_to_crs(state->context, source.c_str(), target.c_str(), nullptr);
  if (!raw) {
    problem = "systeme de coordonnees inconnu ou sans transformation vers le repere : " +
              guillemets(source);
    return std::nullopt;
  }
  // Longitude (or easting) first, whatever the CRS's own axis order.
  state->operation = proj_normalize_for_visualization(state->context, raw);
  proj_destroy(raw);
  if (!state->operation) {
    problem = "systeme de coordonnees sans ordre d'axes connu : " + guillemets(source);
    return std::nullopt;
  }
  return CrsTransform(std::move(state));
}

namespace {

bool transform(PJ* operation, PJ_DIRECTION direction, double* x, double* y, std::size_t n) {
  proj_trans_generic(operation, direction, x, sizeof(double), n, y, sizeof(double), n, nullptr, 0,
                     0, nullptr, 0, 0);
  bool all = true;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) all = false;
  return all;
}

}  // namespace

bool CrsTransform::forward(double* x, double* y, std::size_t n) const {
  return transform(state_->operation, PJ_FWD, x, y, n);
}

bool CrsTransform::inverse(double* x, double* y, std::size_t n) const {
  return transform(state_->operation, PJ_INV, x, y, n);
}

bool withinFrameRange(FramePoint point, const std::string& what, std::string& problem) {
  const double distance = std::hypot(point.x, point.y);
  if (distance <= kFrameRangeKm) return true;
  problem = what + " a " + format("%.1f", distance) + " km de l'origine du repere (" +
            format("%g", kFrameRangeKm) + " km au plus)";
  return false;
}

namespace {

bool validGeographic(GeoPoint point, std::string& problem) {
  // The negated tests also refuse NaN.
  if (!(point.latitude >= -90 && point.latitude <= 90)) {
    problem = "latitude " + format("%g", point.latitude) + " hors de [-90, 90]";
    return false;
  }
  if (!(point.longitude >= -180 && point.longitude <= 180)) {
    problem = "longitude " + format("%g", point.longitude) + " hors de [-180, 180]";
    return false;
  }
  return true;
}

}  // namespace

std::string aeqdDefinition(GeoPoint origin) {
  return "+proj=aeqd +lat_0=" + shortestDouble(origin.latitude) +
         " +lon_0=" + shortestDouble(origin.longitude) + " +datum=WGS84 +units=m";
}

Frame::Frame(GeoPoint origin, std::string proj, CrsTransform geographic)
    : origin_(origin), proj_(std::move(proj)), geographic_(std::move(geographic)) {}

std::optional<Frame> Frame::centredOn(GeoPoint origin, std::string& problem) {
  if (!validGeographic(origin, problem)) return std::nullopt;
  std::string proj = aeqdDefinition(origin);
  std::optional<CrsTransform> geographic =
      CrsTransform::between("EPSG:4326", proj + " +type=crs", problem);
  if (!geographic) return std::nullopt;
  return Frame(origin, std::move(proj), std::move(*geographic));
}

std::optional<FramePoint> Frame::fromGeographic(GeoPoint point, std::string& problem) const {
  if (!validGeographic(point, problem)) return std::nullopt;
  double x = point.longitude, y = point.latitude;
  if (!geographic_.forward(&x, &y, 1)) {
    problem = "point sans image dans le repere";
    return std::nullopt;
  }
  return FramePoint{x / kMetresPerKm, y / kMetresPerKm};
}

std::optional<GeoPoint> Frame::toGeographic(FramePoint point) const {
  double x = point.x * kMetresPerKm, y = point.y * kMetresPerKm;
  if (!geographic_.inverse(&x, &y, 1)) return std::nullopt;
  return GeoPoint{y, x};
}

std::optional<CrsToFrame> CrsToFrame::create(const std::string& crs, const Frame& frame,
                                             std::string& problem) {
  std::optional<CrsTransform> transform = CrsTransform::between(crs, frame.crs(), problem);
  if (!transform) return std::nullopt;
  return CrsToFrame(crs, std::move(*transform));
}

std::optional<FramePoint> CrsToFrame::operator()(double x, double y, std::string& problem) const {
  double fx = x, fy = y;
  if (!std::isfinite(x) || !std::isfinite(y) || !transform_.forward(&fx, &fy, 1)) {
    problem = "coordonnees " + format("%g", x) + ", " + format("%g", y) + " hors du domaine de " +
              name_;
    return std::nullopt;
  }
  return FramePoint{fx / kMetresPerKm, fy / kMetresPerKm};
}

const char* cornerName(Corner corner) {
  switch (corner) {
    case Corner::NorthWest: return "nord-ouest";
    case Corner::NorthEast: return "nord-est";
    case Corner::SouthWest: return "sud-ouest";
    case Corner::SouthEast: return "sud-est";
  }
  return "";
}

}  // namespace liaison
