/*
 * Converts the sites' pairs into frame points one at a time, and frame points back into pairs.
 * Everything hangs on one frame, which centreOn makes once, either from the origin handed to
 * create or from the first pair converted. From then on each pair takes the route its kind of
 * coordinates calls for. The inverse and the swapped reading only look at that frame, so what they
 * can tell depends on whether it has been made yet.
 */
#include "sites/site_frame.h"

#include <cmath>

#include "console/format.h"

namespace liaison {

namespace {

// What a message on a site adds where its latitude and longitude look
// swapped.
constexpr const char* kSwappedHint = " ; latitude et longitude inversees ?";

// A latitude's and a longitude's ranges, degrees.
constexpr double kLatitudeRange = 90;
constexpr double kLongitudeRange = 180;

}  // namespace

const char* swappedHint(const SwappedPair& pair, const PlaceTest& passes) {
  if (!passes) return pair.longitudeFirst ? kSwappedHint : "";
  return pair.point && passes(*pair.point) ? kSwappedHint : "";
}

std::optional<SiteFrame> SiteFrame::create(SiteCoordinates coordinates, const std::string& crs,
                                           std::optional<GeoPoint> origin, std::string& problem) {
  SiteFrame sites;
  sites.coordinates_ = coordinates;
  sites.crsName_ = crs;
  if (coordinates == SiteCoordinates::Crs) {
    sites.crsToGeographic_ = CrsTransform::between(crs, "EPSG:4326", problem);
    if (!sites.crsToGeographic_) {
      problem = "--crs : " + problem;
      return std::nullopt;
    }
  }
  if (origin && !sites.centreOn(*origin, problem)) {
    problem = "--origine : " + problem;
    return std::nullopt;
  }
  return sites;
}

// Sets the frame and, for a CRS, the conversion into it, both or neither.
bool SiteFrame::centreOn(GeoPoint origin, std::string& problem) {
  frame_ = Frame::centredOn(origin, problem);
  if (!frame_) return false;
  if (coordinates_ == SiteCoordinates::Crs) {
    crs_ = CrsToFrame::create(crsName_, *frame_, problem);
    if (!crs_) {
      // The conversion operator tests frame_ alone before it dereferences crs_, so a frame must
      // not stay without its crs_.
      frame_.reset();
      return false;
    }
  }
  return true;
}

SwappedPair SiteFrame::swapped(double x, double y) const {
  SwappedPair pair;
  if (coordinates_ != SiteCoordinates::Geographic) return pair;
  // For example (120, 45) reads as a longitude typed first; (45, 120) does not, nor does (45, 5),
  // where either order is possible.
  pair.longitudeFirst = std::fabs(x) > kLatitudeRange && std::fabs(x) <= kLongitudeRange &&
                        std::fabs(y) <= kLatitudeRange;
  std::string unused;
  if (frame_) pair.point = frame_->fromGeographic({y, x}, unused);
  return pair;
}

std::optional<FramePoint> SiteFrame::operator()(double x, double y, std::string& problem) {
  if (!frame_) {
    if (coordinates_ == SiteCoordinates::Frame) return FramePoint{x, y};
    // The first site is the origin.
    GeoPoint origin{x, y};
    if (coordinates_ == SiteCoordinates::Crs) {
      // Converted in place, longitude first, on copies: x and y are still needed for the message
      // and for the conversion below.
      double lon = x, lat = y;
      if (!std::isfinite(x) || !std::isfinite(y) || !crsToGeographic_->forward(&lon, &lat, 1)) {
        problem = "coordonnees " + format("%g", x) + ", " + format("%g", y) +
                  " hors du domaine de " + crsName_;
        return std::nullopt;
      }
      origin = GeoPoint{lat, lon};
    }
    // On failure no frame is kept, so the next pair is tried as the origin in its turn.
    if (!centreOn(origin, problem)) return std::nullopt;
  }
  switch (coordinates_) {
    case SiteCoordinates::Frame:
      return FramePoint{x, y};
    case SiteCoordinates::Geographic:
      return frame_->fromGeographic({x, y}, problem);
    case SiteCoordinates::Crs:
      return (*crs_)(x, y, problem);
  }
  return std::nullopt;
}

std::optional<std::array<double, 2>> SiteFrame::given(FramePoint point) const {
  if (coordinates_ == SiteCoordinates::Frame) return std::array<double, 2>{point.x, point.y};
  if (!frame_) return std::nullopt;
  const std::optional<GeoPoint> geographic = frame_->toGeographic(point);
  if (!geographic) return std::nullopt;
  if (coordinates_ == SiteCoordinates::Geographic)
    return std::array<double, 2>{geographic->latitude, geographic->longitude};
  double x = geographic->longitude, y = geographic->latitude;
  // The inverse of the transform create made, from longitude and latitude back to the CRS; its
  // result must be finite too.
  if (!crsToGeographic_->inverse(&x, &y, 1) || !std::isfinite(x) || !std::isfinite(y))
    return std::nullopt;
  return std::array<double, 2>{x, y};
}

}  // namespace liaison
