#include "link/vector3.h"

#include <cmath>

#include "link/degrees.h"

namespace liaison {

namespace {

// x^2 + y^2 + z^2 in double, summed left to right.  Each square of a float
// is exact in double, and so z^2 <= the sum: z / sqrt(sum) never leaves
// [-1, 1] and asin never sees a value outside its domain.
double squaredLength(const Vector3& v) {
  const double x = v.x, y = v.y, z = v.z;
  return x * x + y * y + z * z;
}

}  // namespace

double Vector3::length() const { return std::sqrt(squaredLength(*this)); }

float Vector3::norm() const { return static_cast<float>(length()); }

float Vector3::horizontalAngle() const {
  float angle = static_cast<float>(toDegrees(std::atan2(double{y}, double{x})));
  // -0 is not negative: (-1, -0) keeps about -180.
  if (y < 0) angle = static_cast<float>(double{angle} + 360.0);
  return angle;
}

float Vector3::verticalAngle() const { return verticalAngle(length()); }

float Vector3::verticalAngle(double length) const { return verticalAngle(length, y < 0); }

float Vector3::verticalAngle(double length, bool behind) const {
  return foldedElevation(elevation(length), behind);
}

float Vector3::elevation(double length) const {
  // The root is taken in double here, not the stored norm().
  const double sine = double{z} / length;
  return static_cast<float>(toDegrees(std::asin(sine)));
}

float Vector3::foldedElevation(float elevation, bool behind) {
  float angle = elevation;
  if (behind) angle = static_cast<float>(180.0 - double{angle});
  if (angle < 0) angle = static_cast<float>(double{angle} + 360.0);
  return angle;
}

}  // namespace liaison
