// The variability of the loss in time, location and situation around the
// reference attenuation, by climate [Alg. §5].
#include <algorithm>
#include <cmath>

#include "itm/path.h"

namespace liaison::itm {

namespace {

// The climates' constants, one column a climate from 1 equatorial to
// 7 maritime temperate over sea [Alg. §5, its table].
struct Curve {
  double c1[7], c2[7], x1[7], x2[7], x3[7];
};
constexpr Curve kMedian = {{-9.67, -0.62, 1.26, -9.21, -0.62, -0.39, 3.15},
                           {12.7, 9.19, 15.5, 9.05, 9.19, 2.86, 857.9},
                           {144.9e3, 228.9e3, 262.6e3, 84.1e3, 228.9e3, 141.7e3, 2222.e3},
                           {190.3e3, 205.2e3, 185.2e3, 101.1e3, 205.2e3, 315.9e3, 164.8e3},
                           {133.8e3, 143.6e3, 99.8e3, 98.6e3, 143.6e3, 167.4e3, 116.3e3}};
constexpr Curve kSigmaMinus = {{2.13, 2.66, 6.11, 1.98, 2.68, 6.86, 8.51},
                               {159.5, 7.67, 6.65, 13.11, 7.16, 10.38, 169.8},
                               {762.2e3, 100.4e3, 138.2e3, 139.1e3, 93.7e3, 187.8e3, 609.8e3},
                               {123.6e3, 172.5e3, 242.2e3, 132.7e3, 186.8e3, 169.6e3, 119.9e3},
                               {94.5e3, 136.4e3, 178.6e3, 193.5e3, 133.5e3, 108.9e3, 106.6e3}};
constexpr Curve kSigmaPlus = {{2.11, 6.87, 10.08, 3.68, 4.75, 8.58, 8.43},
                              {102.3, 15.53, 9.60, 159.3, 8.12, 13.97, 8.19},
                              {636.9e3, 138.7e3, 165.3e3, 464.4e3, 93.2e3, 216.0e3, 136.2e3},
                              {134.8e3, 143.7e3, 225.7e3, 93.1e3, 135.9e3, 152.0e3, 188.5e3},
                              {95.6e3, 98.6e3, 129.7e3, 94.2e3, 113.4e3, 122.7e3, 122.9e3}};
constexpr double kDuctRatio[7] = {1.224, 0.801, 1.380, 1.000, 1.224, 1.518, 1.518};  // c_D
constexpr double kDuctDeviate[7] = {1.282, 2.161, 1.282, 20., 1.282, 1.282, 1.282};  // z_D
// The frequency factors g-(f) and g+(f) [Alg. §5].
constexpr double kMinusF1[7] = {1.0, 1.0, 1.0, 1.0, 0.92, 1.0, 1.0};
constexpr double kMinusF2[7] = {0.0, 0.0, 0.0, 0.0, 0.25, 0.0, 0.0};
constexpr double kMinusF3[7] = {0.0, 0.0, 0.0, 0.0, 1.77, 0.0, 0.0};
constexpr double kPlusF1[7] = {1.0, 0.93, 1.0, 0.93, 0.93, 1.0, 1.0};
constexpr double kPlusF2[7] = {0.0, 0.31, 0.0, 0.19, 0.31, 0.0, 0.0};
constexpr double kPlusF3[7] = {0.0, 2.00, 0.0, 1.79, 2.00, 0.0, 0.0};

// The curve of the climates' functions of the effective distance: V_med,
// sigma_T- and sigma_T+ [Alg. 5.5-5.7].
double curve(const Curve& c, int i, double de) {
  const double r = (de - c.x2[i]) / c.x3[i];
  const double s = de / c.x1[i];
  return (c.c1[i] + c.c2[i] / (1 + r * r)) * (s * s) / (1 + s * s);
}

// The climate's spreads of the loss at the effective distance de
// [Alg. §5]: the median's shift V_med, the time's below and above the
// median (sigma_T-, sigma_T+, and the ducts' sigma_D with its tail), the
// location's sigma_L and the situation's variance of its own.
struct Spreads {
  double median, sigmaMinus, sigmaPlus, sigmaDuct, tailDuct, sigmaLocation, situationBase;
};
Spreads spreads(const Path& p, int i, double de, const FrequencyTerms& terms, bool noLocation, bool noSituation) {
  Spreads s;
  s.median = curve(kMedian, i, de);
  s.sigmaMinus = curve(kSigmaMinus, i, de) * terms.gMinus;
  s.sigmaPlus = curve(kSigmaPlus, i, de) * terms.gPlus;
  s.sigmaDuct = s.sigmaPlus * kDuctRatio[i];
  s.tailDuct = (s.sigmaPlus - s.sigmaDuct) * kDuctDeviate[i];
  s.sigmaLocation = 0;
  if (!noLocation) {
    const double r = (1 - 0.8 * std::exp(-p.distance / 50e3)) * p.deltaH * p.waveNumber;
    s.sigmaLocation = 10 * r / (r + 13);
  }
  s.situationBase = noSituation ? 0.0 : std::pow(5 + 3 * std::exp(-de / 100e3), 2);
  return s;
}

// The time's spread on the side of the median its deviate zt lies, the
// ducts' past their deviate z_D [Alg. §5].
double timeSpread(const Spreads& s, int i, double zt) {
  if (zt < 0) return s.sigmaMinus;
  if (zt <= kDuctDeviate[i]) return s.sigmaPlus;
  return s.sigmaDuct + s.tailDuct / zt;
}

// The variability's two terms by the mode [Alg. §5]: the deviation y_R
// of time and location, and the spread sigma_S that the situation's
// deviate multiplies, its variance widened by the others' at small
// confidence.
struct Combined {
  double yr, sigmaSituation;
};
Combined combine(int kind, const Spreads& s, double sigmaTime, double zt, double zl, double zc) {
  constexpr double kTimeRatio = 7.8, kLocationRatio = 24.0;
  const double sigmaLocation = s.sigmaLocation;
  const double vs = s.situationBase + std::pow(sigmaTime * zt, 2) / (kTimeRatio + zc * zc) +
                    std::pow(sigmaLocation * zl, 2) / (kLocationRatio + zc * zc);
  if (kind == 0) return {0, std::sqrt(sigmaTime * sigmaTime + sigmaLocation * sigmaLocation + vs)};
  if (kind == 1) return {sigmaTime * zt, std::sqrt(sigmaLocation * sigmaLocation + vs)};
  if (kind == 2) return {std::sqrt(sigmaTime * sigmaTime + sigmaLocation * sigmaLocation) * zt, std::sqrt(vs)};
  return {sigmaTime * zt + sigmaLocation * zl, std::sqrt(vs)};
}

}  // namespace

double inverseComplementaryNormal(double q) {
  // [Alg. §6]: Hastings' approximation, error under 4.5e-4.
  constexpr double c0 = 2.515516698, c1 = 0.802853, c2 = 0.010328;
  constexpr double d1 = 1.432788, d2 = 0.189269, d3 = 0.001308;
  const double x = 0.5 - q;
  double t = std::max(0.5 - std::abs(x), 0.000001);
  t = std::sqrt(-2 * std::log(t));
  const double v = t - ((c2 * t + c1) * t + c0) / (((d3 * t + d2) * t + d1) * t + 1);
  return x < 0 ? -v : v;
}

FrequencyTerms frequencyTerms(double waveNumber, int climate) {
  const int i = climate - 1;
  const double q = std::log(0.133 * waveNumber);
  return {kMinusF1[i] + kMinusF2[i] / (std::pow(kMinusF3[i] * q, 2) + 1),
          kPlusF1[i] + kPlusF2[i] / (std::pow(kPlusF3[i] * q, 2) + 1), std::cbrt(575.7e12 / waveNumber)};
}

double quantileAttenuation(double reference, const Path& p, int climate, int variability,
                           const FrequencyTerms& terms, Deviates z, unsigned& warnings) {
  const int i = climate - 1;
  int kind = variability;
  const bool noSituation = kind >= 20;
  if (noSituation) kind -= 20;
  const bool noLocation = kind >= 10;
  if (noLocation) kind -= 10;

  // The effective distance [Alg. §5].
  const double dex = std::sqrt(18e6 * p.effective[0]) + std::sqrt(18e6 * p.effective[1]) + terms.distance;
  const double de = p.distance < dex ? 130e3 * p.distance / dex : 130e3 + p.distance - dex;
  const Spreads s = spreads(p, i, de, terms, noLocation, noSituation);

  double zt = z.time, zl = z.location;
  const double zc = z.situation;
  switch (kind) {
    case 0: zt = zc; zl = zc; break;  // single message: one deviate for all
    case 1: zl = zc; break;           // accidental
    case 2: zl = zt; break;           // mobile
    default: break;                   // broadcast
  }
  if (std::abs(zt) > 3.1 || std::abs(zl) > 3.1 || std::abs(zc) > 3.1) warnings |= kExtremeVariability;
  const Combined variation = combine(kind, s, timeSpread(s, i, zt), zt, zl, zc);
  double a = reference - s.median - variation.yr - variation.sigmaSituation * zc;
  // A gain over free space is softened [Alg. §5].
  if (a < 0) a = a * (29 - a) / (29 - 10 * a);
  return a;
}

}  // namespace liaison::itm
