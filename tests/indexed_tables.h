// Pattern tables whose attenuation names the entry read: entry i of the
// horizontal table attenuates i dB, entry i of the vertical one 1000 + i.
#pragma once

#include "antenna/antenna.h"

namespace liaison {

inline void fillIndexedTables(Antenna& antenna) {
  for (int i = 0; i < 360; ++i) {
    antenna.horizontalPattern[static_cast<std::size_t>(i)].attenuation = static_cast<float>(i);
    antenna.verticalPattern[static_cast<std::size_t>(i)].attenuation = static_cast<float>(1000 + i);
  }
}

}  // namespace liaison
