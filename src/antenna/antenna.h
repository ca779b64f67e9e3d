// The transmitter and the receiver, as the whole program works on them.
#pragma once

#include <array>
#include <cstdint>

#include "link/vector3.h"

namespace liaison {

class Console;
class PatternFile;

// One direction of a radiation pattern: the file's pair as read.
struct PatternEntry {
  float angle = 0;        // first number of the pair; kept, never consulted
  float attenuation = 0;  // dB in this direction
};

// 360 entries, entry i standing for i degrees.
using Pattern = std::array<PatternEntry, 360>;

struct Antenna {
  Pattern horizontalPattern{};  // from the pattern file
  Pattern verticalPattern{};    // from the pattern file
  Vector3 position;             // km
  float power = 0;              // W
  float frequency = 0;          // MHz
  float azimuth = 0;            // degrees, clockwise from +y, [0, 360)
  float tilt = 0;               // degrees, [-90, 90]
  float gain = 0;               // dB, from the pattern file
  float loss = 0;               // dB

  // The typed-in figures; never touches the gain or the patterns.
  void set(Vector3 position_, float power_, float frequency_, float azimuth_,
           float tilt_, float loss_);

  // Asks for a pattern file and an antenna number on the console and
  // reads that antenna's gain and patterns; touches nothing else.
  void loadPattern(Console& console);

  // The antenna markers of the file, from its start to its end.
  static std::int64_t countAntennas(PatternFile& file);
};

// The ranges the dialogue accepts, tested on the value as stored.
inline bool validAzimuth(float azimuth) { return azimuth >= 0 && azimuth < 360; }
inline bool validTilt(float tilt) { return tilt >= -90 && tilt <= 90; }

struct Mobile {
  Vector3 position;  // km
  float gain = 0;    // dB
  float loss = 0;    // dB

  void set(Vector3 position_, float gain_, float loss_);
};

}  // namespace liaison
