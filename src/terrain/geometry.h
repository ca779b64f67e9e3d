// The vertical geometry of a path over the earth's bulge: the offset
// between its ends, the line of sight and the first Fresnel zone's
// clearance.
#pragma once

#include <cstdint>

namespace liaison {

inline constexpr double kEarthRadiusM = 6371000;      // a, the earth's mean radius
inline constexpr double kStandardK = 4.0 / 3.0;       // the standard atmosphere's effective radius factor
inline constexpr double kSpeedOfLight = 299792458;    // m/s, exact by the SI's definition

// A path's profile as the geometry reads it: the ground at n + 1 points
// spacingM apart, and the antenna tops (ground + height, m above the
// DEM's datum) at its two ends.
struct PathProfile {
  const double* ground = nullptr;  // ground[0..intervals], m
  std::int64_t intervals = 0;
  double spacingM = 0;
  double antennaTopM = 0;
  double mobileTopM = 0;
  double k = kStandardK;
};

// The bulge d1 d2 / (2 k a) at distances d1 and d2 (m) from the ends.
double bulgeM(double d1M, double d2M, double k);

// The mobile's top less the antenna's, less the drop of the effective
// earth over the horizontal distance, d^2 / (2 k a): the vertical offset
// that the link budget takes, m.
double verticalOffsetM(double groundAntennaM, double zAntennaM, double groundMobileM,
                       double zMobileM, double distanceM, double k);

// c / f, f in MHz.
double wavelengthM(double frequencyMHz);

// The first Fresnel radius sqrt(lambda d1 d2 / (d1 + d2)), m.
double fresnelRadiusM(double d1M, double d2M, double wavelength);

// The direct ray's height at point i of the profile, m above the datum.
double rayHeightM(const PathProfile& path, std::int64_t i);

// The ray's margin over ground + bulge at the points of a path, as one
// formula for the full clearance and for the line of sight alone, so that
// both say seen or hidden alike to the last bit.  No division a point: a
// map works this for every cell over hundreds of points.
class RayMargin {
 public:
  explicit RayMargin(const PathProfile& path)
      : antennaTopM_(path.antennaTopM),
        n_(static_cast<double>(path.intervals)),
        rayStep_((path.mobileTopM - path.antennaTopM) / n_),
        bulgeScale_(path.spacingM * path.spacingM * (1 / (2 * path.k * kEarthRadiusM))) {}
  // d1 d2 / spacing^2 = i (n - i) at point i.
  double product(double i) const { return i * (n_ - i); }
  // ray - ground - bulge at point i (as a double), product(i) given.
  double at(double i, double product, double ground) const {
    return antennaTopM_ + i * rayStep_ - ground - product * bulgeScale_;
  }
  // The terms of at, for a loop that works several points at once.
  struct Terms {
    double antennaTopM, n, rayStep, bulgeScale;
  };
  Terms terms() const { return {antennaTopM_, n_, rayStep_, bulgeScale_}; }

 private:
  double antennaTopM_, n_, rayStep_, bulgeScale_;
};

// Whether the ray passes above ground + bulge at the points first..end-1
// of a path (ground[first..end-1] read): the clearance's line of sight
// over part of the path, for a map that needs no more and stops at the
// first part that blocks.
bool clearAlong(const RayMargin& ray, const double* ground, std::int64_t first, std::int64_t end);

struct Clearance {
  // The ray passes above ground + bulge at every inner point.
  bool lineOfSight = true;
  // The least (ray - ground - bulge) / r1 over the inner points: negative
  // when blocked; infinity for a path without inner points.
  double fresnel = 0;
  std::int64_t tightest = -1;  // the point of that least ratio
};
Clearance clearance(const PathProfile& path, double frequencyMHz);

}  // namespace liaison
