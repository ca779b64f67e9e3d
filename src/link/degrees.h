// Radians to degrees as the link budget has always converted them.
#pragma once

namespace liaison {

// The six-decimal value 3.141592, not pi: the factor comes out 2.08e-7
// relative above 180/pi, so an exact right angle stores as 90 plus two
// float steps.  Stored angles and every table index depend on it.
inline constexpr double kPiSixDecimals = 3.141592;

// Multiply first, then divide, as the figures were always computed.
inline double toDegrees(double radians) { return radians * 180.0 / kPiSixDecimals; }

}  // namespace liaison
