// The figures the program exists for: pattern attenuations towards the
// mobile, free-space loss and received power.
#pragma once

#include <iosfwd>

#include "antenna/antenna.h"

namespace liaison {

// dB read from the horizontal pattern at the clockwise angle from the
// antenna's azimuth to the mobile.  NaN, with no table read, when that
// angle is undefined.
float horizontalAttenuation(const Antenna& antenna, const Mobile& mobile);

// dB read from the vertical pattern at the mobile's elevation less the
// tilt.  NaN, with no table read, when the angle is undefined (a mobile
// at the antenna's position).
float verticalAttenuation(const Antenna& antenna, const Mobile& mobile);

// The antenna-mobile distance in km.
float distance(const Antenna& antenna, const Mobile& mobile);

// 20 log10(f) + 32.4 + 20 log10(r), f in MHz and r in km.
float freeSpaceLoss(float frequency, float distance);

// dBm at the mobile.  Prints the intermediate results to out; a figure
// that is not finite is shown as "indefini".
float receivedPower(const Antenna& antenna, const Mobile& mobile, std::ostream& out);

}  // namespace liaison
