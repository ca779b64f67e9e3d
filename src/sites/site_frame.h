// The sites' coordinates as the input lines give them (frame km, latitude
// and longitude, or a CRS's easting and northing) into the map's frame,
// one line at a time, so that a coordinate out of range is reported at its
// line.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "terrain/frame.h"

namespace liaison {

enum class SiteCoordinates { Frame, Geographic, Crs };

// A site's pair read the other way round, for a message on the site to ask
// whether its latitude and longitude were swapped.
struct SwappedPair {
  // Under --geo, x beyond a latitude's range and within a longitude's, y
  // a latitude: a longitude typed first.
  bool longitudeFirst = false;
  // Under --geo, once the frame is made, the frame point of (y, x).
  std::optional<FramePoint> point;
};

// Whether a frame point passes a test of a site's place (within the
// frame's range, on the DEM).
using PlaceTest = std::function<bool(FramePoint)>;

// What a message on a site whose place failed adds: " ; latitude et
// longitude inversees ?" where the pair looks swapped, "" otherwise.
// Without a test, the pair did not convert into the frame: it looks
// swapped where it reads as a longitude typed first.  With one, its frame
// point failed that test: it looks swapped where the swapped pair's point
// passes it.
const char* swappedHint(const SwappedPair& pair, const PlaceTest& passes = nullptr);

class SiteFrame {
 public:
  // With an origin, the frame is made at once; without one (geographic or
  // CRS coordinates only), the first site converted is its origin.  For a
  // CRS, the name is checked here: nothing, with the reason (after the
  // option's name), for one that PROJ does not know or for an origin out
  // of range.
  static std::optional<SiteFrame> create(SiteCoordinates coordinates, const std::string& crs,
                                         std::optional<GeoPoint> origin, std::string& problem);

  // The coordinates as read into frame km; nothing, with the reason, for
  // coordinates out of range or without an image in the frame.
  std::optional<FramePoint> operator()(double x, double y, std::string& problem);

  // The inverse: a frame point as the sites' own coordinates, in their
  // order (latitude first under --geo); nothing before the frame is made
  // on the earth, or where the point has no image.
  std::optional<std::array<double, 2>> given(FramePoint point) const;

  // The pair read the other way round, for swappedHint: nothing known
  // but under --geo.
  SwappedPair swapped(double x, double y) const;

  SiteCoordinates coordinates() const { return coordinates_; }
  // The frame, once made (after the first site when no origin was given).
  const Frame* frame() const { return frame_ ? &*frame_ : nullptr; }

 private:
  SiteFrame() = default;
  bool centreOn(GeoPoint origin, std::string& problem);
  SiteCoordinates coordinates_ = SiteCoordinates::Frame;
  std::string crsName_;
  std::optional<CrsTransform> crsToGeographic_;  // for the first site as origin
  std::optional<Frame> frame_;
  std::optional<CrsToFrame> crs_;
};

}  // namespace liaison
