// What the model's steps share about one path: the inputs of the
// reference attenuation as the Algorithm names them.
#pragma once

#include <complex>
#include <cstddef>

#include "itm/itm.h"

namespace liaison::itm {

struct Path {
  double distance = 0;          // d, m
  double height[2] = {0, 0};    // structural heights h_g, m
  double waveNumber = 0;        // k, 1/m
  double deltaH = 0;            // terrain irregularity, m
  double ns = 0;                // surface refractivity, N-units
  double curvature = 0;         // effective earth curvature gamma_e, 1/m
  std::complex<double> groundImpedance;  // Z_g
  // The smooth earth's diffraction in Longley and Rice's (1968) units:
  // f^(1/3) (f in MHz), and K / C0 = 0.017778 f^(-1/3) / |Z_g|.
  double frequencyCubeRoot = 0;
  double surfaceFactor = 0;
  double effective[2] = {0, 0};        // effective heights h_e, m
  double horizonDistance[2] = {0, 0};  // d_L, m
  double horizonAngle[2] = {0, 0};     // theta_e, rad
};

// The mean height of the profile's middle part, from which N0 is reduced
// to the surface refractivity; the lowest and highest heights; and
// whether every height is finite and within kHighestGround of sea level.
inline constexpr double kHighestGround = 1e6;  // m: far beyond any ground, short of overflows
inline constexpr std::size_t kMostIntervals = 100'000'000;  // far beyond any path's profile
struct GroundHeights {
  double middle;
  double lowest, highest;
  bool usable;
};
GroundHeights groundHeights(const double* z, std::size_t intervals);

// The profile's geometry: horizons, terrain irregularity and effective
// heights, from z[0..intervals] at spacing xi and their usable ground
// heights.  Needs distance, height and curvature set.  O(intervals), no
// allocation.
void profileGeometry(const double* z, std::size_t intervals, double xi, const GroundHeights& ground, Path& path);

// Whether the profile's walks may take four doubles an instruction where
// the processor has AVX2, as they do unless told otherwise: the same
// doubles either way, which a test compares.
void allowWideLanes(bool allowed);

// The reference attenuation A_ref (dB) [Alg. 4.1] and the propagation mode; adds the
// warnings the geometry raises.
double referenceAttenuation(const Path& path, Mode& mode, unsigned& warnings);

// The terms of the variability that depend only on the frequency and
// the climate: g-(f), g+(f) and the frequency's part of the effective
// distance (m).
struct FrequencyTerms {
  double gMinus, gPlus, distance;
};
FrequencyTerms frequencyTerms(double waveNumber, int climate);

// The quantile of the loss: A_ref less the variability (dB) for the
// standard normal deviates of time, location and situation.
struct Deviates {
  double time, location, situation;
};
double quantileAttenuation(double reference, const Path& path, int climate, int variability,
                           const FrequencyTerms& terms, Deviates z, unsigned& warnings);

// The standard normal deviate exceeded with probability q, by the
// rational approximation of the Algorithm's section 6.
double inverseComplementaryNormal(double q);

}  // namespace liaison::itm
