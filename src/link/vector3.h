// A position or an offset in km, three 32-bit components.
#pragma once

namespace liaison {

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  // Euclidean length.
  float norm() const;
  // Direction in the x-y plane, degrees: about 0 along +x, 90 along +y,
  // 180 along -x, 270 along -y; within [0, 360], and about -180 for a
  // y of -0 with a negative x.
  float horizontalAngle() const;
  // Elevation folded onto the vertical pattern, degrees in [0, 360]:
  // the elevation in front (y >= 0), 180 less it behind.  NaN for a zero
  // offset.
  float verticalAngle() const;

  // The length in double, before it is stored: norm() stores it, and
  // verticalAngle(length) takes it, so that one root serves both.
  double length() const;
  float verticalAngle(double length) const;
  // The same, with the back half chosen by the caller rather than by the
  // sign of y.
  float verticalAngle(double length, bool behind) const;
  // verticalAngle's two steps: the elevation in degrees, then its fold
  // onto the pattern; each the same bits as within it.
  float elevation(double length) const;
  static float foldedElevation(float elevation, bool behind);
};

}  // namespace liaison
