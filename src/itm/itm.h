// The Irregular Terrain Model of the Institute for Telecommunication
// Sciences (Longley-Rice), point-to-point mode: the basic transmission loss
// of a path from its terrain profile, after G. A. Hufford, "The ITS
// Irregular Terrain Model, version 1.2.2: the Algorithm" (1995), with the
// smooth earth's diffraction and the ground's constants of A. G. Longley
// and P. L. Rice (1968): the Institute's own model, versions 1.2.2 and
// 1.3, within 0.005 dB of its figures on 500 paths
// (tests/fixtures/itm/reference_cases.csv).  Pure computation: no
// allocation, no I/O.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

namespace liaison::itm {

enum class Polarization { Horizontal, Vertical };
// The region of the reference attenuation [Alg. 4.1]: LineOfSight for d
// under d_Ls, the sum of the smooth-earth horizon distances of the
// effective heights, whatever the terrain's horizons (a path cut by a hill
// near a low receiver may be in it); Diffraction up to d_x; Troposcatter
// beyond.
enum class Mode { LineOfSight, Diffraction, Troposcatter };

// The structural heights the model has values for, in m.
inline constexpr double kLowestTerminalHeight = 0.5, kHighestTerminalHeight = 3000;

struct Parameters {
  double permittivity = 15;    // relative, > 1
  double conductivity = 0.005;  // S/m, > 0
  double refractivity = 301;    // N0, N-units at sea level, 250 to 400
  // Ns given directly: no reduction of N0 by the profile's height.
  std::optional<double> surfaceRefractivity;
  int climate = 5;  // 1 equatorial ... 7 maritime temperate over sea
  Polarization polarization = Polarization::Vertical;
  // The mode of variability: 0 single message, 1 accidental, 2 mobile,
  // 3 broadcast; plus 10 without location variability, plus 20 without
  // situation variability.
  int variability = 12;
  double time = 50, location = 50, situation = 50;  // percent, strictly 0 to 100
  // Reliability and confidence (percent), in place of the three above, in
  // every mode: the time's and the situation's, the location at its median.
  std::optional<std::pair<double, double>> reliabilityConfidence;
};

// One bit a kind of warning the model gives; warningText names each.
enum Warning : unsigned {
  kFrequencyNearLimits = 1u << 0,
  kHeightNearLimits = 1u << 1,
  kPathUnderOneKm = 1u << 2,
  kPathShorterThanHeights = 1u << 3,
  kPathVeryLong = 1u << 4,
  kHorizonAngleLarge = 1u << 5,
  kHorizonDistanceOdd = 1u << 6,
  kSurfaceRefractivityOutOfRange = 1u << 7,
  kExtremeVariability = 1u << 8,
};
inline constexpr unsigned kWarningKinds = 9;

// The French text of one warning bit ("" for a bit that is none).
const char* warningText(unsigned bit);

// Why the model gives no value for a path.
enum class Undefined {
  None,
  Profile,            // under 2 or over 10^8 intervals, a spacing not positive, a height not finite or beyond 1000 km, a path beyond 40000 km
  TerminalHeight,     // a structural height outside 0.5 to 3000 m
  Frequency,          // outside 20 MHz to 20 GHz
  Refractivity,       // N0 or Ns outside 250 to 400 N-units
  GroundConstants,    // permittivity <= 1, conductivity <= 0, or an impedance the model excludes
  Climate,            // not 1 to 7
  Variability,        // not one of 0-3, 10-13, 20-23, 30-33
  Percentage,         // a percentage not strictly between 0 and 100
  NoFiniteValue,      // the computation gave no finite loss
};

// The French text of a reason.
const char* undefinedText(Undefined reason);

struct Result {
  double loss = 0;  // basic transmission loss, dB
  Mode mode = Mode::LineOfSight;
  double freeSpace = 0;  // dB
  double reference = 0;  // the reference attenuation A_ref below free space, before the variability, dB
  double distanceKm = 0;
  double deltaH = 0;  // terrain irregularity, m
  double ns = 0;      // surface refractivity, N-units
  double horizonAngle[2] = {0, 0};     // mrad, transmitter then receiver
  double horizonDistance[2] = {0, 0};  // km
  double effectiveHeight[2] = {0, 0};  // m
  unsigned warnings = 0;               // Warning bits
  bool defined = false;
  Undefined reason = Undefined::None;
};

// The parameters checked once for a run: the reason they give no value
// (None when they are usable), without a profile.
Undefined checkParameters(double frequencyMHz, const Parameters& parameters);

// elevations: intervals + 1 heights (m) at spacing (m), from the
// transmitter to the receiver; heights of the antennas above the ground (m).
Result pointToPoint(const double* elevations, std::size_t intervals, double spacing, double txHeight,
                    double rxHeight, double frequencyMHz, const Parameters& parameters);

// What every path of a run shares: the parameters checked, and the terms
// that depend only on them and the frequency, worked out once.  A map
// prepares one and calls the pointToPoint below for each cell, with the
// same results as the one above.
struct PreparedRun {
  Undefined reason = Undefined::None;  // the parameters' own, for every path
  Parameters parameters;
  double frequencyMHz = 0;
  double waveNumber = 0;                      // k, 1/m
  double groundImpedance[2] = {0, 0};         // Z_g, real and imaginary parts
  double frequencyCubeRoot = 0, surfaceFactor = 0;  // the smooth earth's diffraction's (path.h)
  double deviates[3] = {0, 0, 0};             // z of time, location, situation
  double frequencyGain[2] = {0, 0};           // g-(f), g+(f) of the climate
  double distanceFrequencyTerm = 0;           // the frequency's part of the effective distance, m
  double freeSpaceFrequencyTerm = 0;          // dB at 1 km
};
PreparedRun prepareRun(double frequencyMHz, const Parameters& parameters);
Result pointToPoint(const double* elevations, std::size_t intervals, double spacing, double txHeight,
                    double rxHeight, const PreparedRun& run);

}  // namespace liaison::itm
