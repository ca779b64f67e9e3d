// The map's plane frame tied to the earth: the azimuthal equidistant
// projection of WGS84 centred on an origin, x east and y north in km, and
// the transformations into it from latitude and longitude or from any CRS
// that PROJ knows.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace liaison {

struct GeoPoint {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
};

struct FramePoint {
  double x = 0;  // km east of the origin
  double y = 0;  // km north of the origin
};

// The frame is exact only from its centre: the distance from it of every
// site and of a map's zone is bounded.
inline constexpr double kFrameRangeKm = 300;

// Whether a point lies within kFrameRangeKm of the origin; if not, the
// problem says what (as named by the caller) and how far.
bool withinFrameRange(FramePoint point, const std::string& what, std::string& problem);

// A coordinate operation of PROJ between two CRS, in the traditional GIS
// axis order (longitude or easting first).  Not for concurrent use: each
// holds its own PROJ context.
class CrsTransform {
 public:
  static std::optional<CrsTransform> between(const std::string& source, const std::string& target,
                                             std::string& problem);
  CrsTransform(CrsTransform&&) noexcept;
  CrsTransform& operator=(CrsTransform&&) noexcept;
  ~CrsTransform();

  // Transforms n points in place (x and y arrays); a point PROJ cannot
  // transform becomes infinity or NaN, and false is returned.
  bool forward(double* x, double* y, std::size_t n) const;
  bool inverse(double* x, double* y, std::size_t n) const;

 private:
  struct State;

 public:
  // Deletes the state where it is complete, out of line: couverture's
  // forwarders to the library of the ground move and destroy a transform
  // without seeing PROJ.
  struct Release {
    void operator()(State* state) const;
  };

 private:
  explicit CrsTransform(std::unique_ptr<State> state);
  std::unique_ptr<State, Release> state_;
};

// "+proj=aeqd +lat_0=LAT +lon_0=LON +datum=WGS84 +units=m", the frame
// centred on origin, each degree the shortest text that reads back as the
// same double: the CRS that the frame's outputs (GeoTIFF) name.
std::string aeqdDefinition(GeoPoint origin);

class Frame {
 public:
  // The frame centred on an origin; nothing, with the reason, for a
  // latitude outside [-90, 90] or a longitude outside [-180, 180].
  static std::optional<Frame> centredOn(GeoPoint origin, std::string& problem);

  GeoPoint origin() const { return origin_; }
  // "+proj=aeqd +lat_0=... +lon_0=... +datum=WGS84 +units=m", the origin
  // written so that it reads back exactly.
  const std::string& projString() const { return proj_; }
  // The frame's CRS as PROJ takes it, for other transformations.
  std::string crs() const { return proj_ + " +type=crs"; }

  // Latitude and longitude into the frame; nothing, with the reason, for
  // coordinates out of range.
  std::optional<FramePoint> fromGeographic(GeoPoint point, std::string& problem) const;
  // Frame km back to latitude and longitude.
  std::optional<GeoPoint> toGeographic(FramePoint point) const;

 private:
  Frame(GeoPoint origin, std::string proj, CrsTransform geographic);
  GeoPoint origin_;
  std::string proj_;
  CrsTransform geographic_;  // EPSG:4326 to the frame, in metres
};

// The coordinates of a CRS (EPSG:2154 and the like: easting then
// northing, or longitude then latitude for a geographic one) into a frame.
class CrsToFrame {
 public:
  static std::optional<CrsToFrame> create(const std::string& crs, const Frame& frame,
                                          std::string& problem);
  std::optional<FramePoint> operator()(double x, double y, std::string& problem) const;

 private:
  CrsToFrame(std::string name, CrsTransform transform)
      : name_(std::move(name)), transform_(std::move(transform)) {}
  std::string name_;
  CrsTransform transform_;
};

// "nord-ouest" and the like: a corner of a box, x east and y north.
enum class Corner { NorthWest, NorthEast, SouthWest, SouthEast };
const char* cornerName(Corner corner);

}  // namespace liaison
