// The reference attenuation, the median loss below free space, over the
// three regions of distance: line of sight, diffraction, troposcatter
// [Alg. §4].  Each region's curve is fitted once a path at two or
// three distances and evaluated at the path's own.
#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>

#include "itm/path.h"

namespace liaison::itm {

namespace {

double positivePart(double x, double y) { return x > y ? x - y : 0.0; }

// The effective earth's radius of the smooth earth's diffraction, 4/3 of
// 6370 km [Longley and Rice 1968, §3]; f0 = 47.7 MHz m, k = f / f0 [Alg. 1.1].
constexpr double kEffectiveEarthRadius = 4.0 / 3.0 * 6370e3;
constexpr double kWaveNumberFrequency = 47.7;
constexpr double kLineOfSightD1 = 47.7;  // m
constexpr double kPi = 3.14159265358979323846, kHalfPi = kPi / 2;

// The knife-edge attenuation of the Fresnel integral, as a function of
// v^2 [Alg. 4.21, 6.1]: 6.02 + 9.11 v - 1.27 v^2 up to v = 2.4, then
// 12.953 + 20 log10 v.
double knifeEdge(double v2) {
  if (v2 < 5.76) return 6.02 + 9.11 * std::sqrt(v2) - 1.27 * v2;
  return 12.953 + 4.343 * std::log(v2);
}

// The height-gain function F(x, K) of the three-radii method
// [Alg. 4.20, 6.2-6.7].
double heightGain(double x, double pk) {
  if (x < 200) {
    const double w = -std::log(pk);
    if (pk < 1e-5 || x * w * w * w > 5495) {
      double f = -117;
      if (x > 1) f += 17.372 * std::log(x);
      return f;
    }
    return 2.5e-5 * x * x / pk - 8.686 * w - 15;
  }
  const double lnX = std::log(x);  // once for both of its terms
  double f = 0.05751 * x - 4.343 * lnX;
  if (x < 2000) {
    const double w = 0.0134 * x * std::exp(-0.005 * x);
    f = (1 - w) * f + w * (17.372 * lnX - 117);
  }
  return f;
}

// The function H01 of the scatter's frequency gain for one end
// [Alg. 6.13], interpolated over eta_s between its tabulated curves.
double frequencyGain(double r, double eta) {
  static constexpr double a[5] = {25, 80, 177, 395, 705};
  static constexpr double b[5] = {24, 45, 68, 80, 105};
  // eta's whole part picks the curve, its fraction the weight of the next;
  // compared before the conversion, which a huge or undefined eta would
  // overflow.
  int it = 1;
  double q = 0;
  if (eta >= 5) {
    it = 5;
  } else if (eta >= 1) {
    it = static_cast<int>(eta);
    q = eta - it;
  }
  const double x = (1 / r) * (1 / r);
  const auto curve = [&](int i) { return 10 * std::log10((a[i] * x + b[i]) * x + 1); };
  double h = curve(it - 1);
  if (q != 0) h = (1 - q) * h + q * curve(it);
  return h;
}

// F0(theta d), the scatter's attenuation function of the angular distance
// [Alg. 6.9].
double angularDistanceLoss(double td) {
  static constexpr double a[3] = {133.4, 104.6, 71.8};
  static constexpr double b[3] = {0.332e-3, 0.212e-3, 0.157e-3};
  static constexpr double c[3] = {-10, -2.5, 5};  // of log10(theta d)
  const int i = td <= 10e3 ? 0 : (td <= 70e3 ? 1 : 2);
  return a[i] + b[i] * td + c[i] * std::log10(td);
}

// The cube root by Halley's iteration, y <- y (y^3 + 2x) / (2 y^3 + x),
// from the estimate that a third of the bits of x gives once the
// exponent's bias (1023 << 52) is restored: within 7 per cent, and each
// step cubes the relative error, so that three reach the last bits
// (within 4 units of the last place of std::cbrt) at a fifth of its cost.
// std::cbrt takes what lies outside the estimate's range.
double cubeRoot(double x) {
  if (!(x >= 1e-200 && x <= 1e200)) return std::cbrt(x);
  constexpr std::int64_t kBias = std::int64_t{1023} << 52;
  double y = std::bit_cast<double>((std::bit_cast<std::int64_t>(x) - kBias) / 3 + kBias);
  for (int step = 0; step < 3; ++step) {
    const double y3 = y * y * y;
    y = y * (y3 + 2 * x) / (2 * y3 + x);
  }
  return y;
}

// x^6 by three products, where pow would take a hundred instructions.
double sixthPower(double x) {
  const double cube = x * x * x;
  return cube * cube;
}

// Delta h(s): the irregularity seen over a path of length s [Alg. §3].
double irregularityAt(double deltaH, double s) { return (1 - 0.8 * std::exp(-s / 50e3)) * deltaH; }

// sigma_h(s): the r.m.s. deviation of the terrain within the first
// Fresnel zone [Alg. §3].
// The fourth root as two square roots: the same to the last bits, at a
// fraction of pow's cost.
double roughness(double dh) { return 0.78 * dh * std::exp(-std::sqrt(std::sqrt(dh / 16))); }

struct Regions {
  const Path& p;
  double smoothHorizon[2];  // d_Ls, m
  double smoothSum;         // d_Ls1 + d_Ls2
  double horizonSum;        // d_L
  double angleSum;          // theta_e
  // Diffraction's constants.
  double wd1, xd1, afo, aht, xht;
  // Troposcatter's constants and the H0 of the last call.
  double ad, rr, etq, h0s = -15;

  explicit Regions(const Path& path) : p(path) {
    // The smooth-earth and terrain horizons, the angle theta_e [Alg. §4].
    for (int j = 0; j < 2; ++j) smoothHorizon[j] = std::sqrt(2 * p.effective[j] / p.curvature);
    smoothSum = smoothHorizon[0] + smoothHorizon[1];
    horizonSum = p.horizonDistance[0] + p.horizonDistance[1];
    angleSum = std::max(p.horizonAngle[0] + p.horizonAngle[1], -horizonSum * p.curvature);
    setUpDiffraction();
    setUpScatter();
  }

  void setUpDiffraction() {
    // [Alg. §4, diffraction]: the weight between rounded earth and knife edges, and
    // the clutter term A_fo.
    double q = p.height[0] * p.height[1];
    const double qk0 = p.effective[0] * p.effective[1] - q;
    q += 10;  // point-to-point mode
    wd1 = std::sqrt(1 + qk0 / q);
    xd1 = horizonSum + angleSum / p.curvature;
    const double sigma = roughness(irregularityAt(p.deltaH, smoothSum));
    // A_fo = min(15, 5 log10(1 + 10^-5 h_g1 h_g2 f sigma_h)) [Alg. §4].
    afo = std::min(15.0, 5 * std::log10(1 + 1e-5 * p.height[0] * p.height[1] * p.waveNumber * kWaveNumberFrequency * sigma));
    aht = 20;
    xht = 0;
    for (int j = 0; j < 2; ++j) {
      // [Alg. 4.20]: the radius and height gain of each end's horizon.
      const double a = 0.5 * p.horizonDistance[j] * p.horizonDistance[j] / p.effective[j];
      double pk;
      const double x = smoothEarthX(a, p.horizonDistance[j], pk);
      xht += x;
      aht += heightGain(x, pk);
    }
  }

  // x = B(K) C0^2 f^(1/3) L, L in km, for a radius a (m) over a length L
  // (m), with C0 = (a0 / a)^(1/3), K = 0.017778 C0 f^(-1/3) / |Z| and
  // B(K) = 1.607 - K [Longley and Rice 1968, §3]; K in pk.
  double smoothEarthX(double a, double length, double& pk) const {
    const double c0 = cubeRoot(kEffectiveEarthRadius / a);
    pk = p.surfaceFactor * c0;
    return (1.607 - pk) * c0 * c0 * p.frequencyCubeRoot * (length / 1000);
  }

  // A_diff(s) [Alg. 4.11]: (1 - w) A_k + w A_r + A_fo.
  double diffraction(double s) const {
    const double th = angleSum + s * p.curvature;
    const double ds = s - horizonSum;
    // Two knife edges at the horizons [Alg. 4.21].
    const double q = 0.0795775 * p.waveNumber * ds * th * th;
    const double knife = knifeEdge(q * p.horizonDistance[0] / (ds + p.horizonDistance[0])) +
                         knifeEdge(q * p.horizonDistance[1] / (ds + p.horizonDistance[1]));
    // The rounded earth of the three radii [Alg. 4.20]: G(x0 + x1 + x2) -
    // F(x1, K1) - F(x2, K2) - 20, G(x) = 0.05751 x - 10 log10 x.
    double pk;
    const double x = smoothEarthX(ds / th, ds, pk) + xht;
    const double rounded = 0.05751 * x - 10 * std::log10(x) - aht;
    // The weight [Alg. §4, diffraction].
    const double qw = (wd1 + xd1 / s) * std::min(irregularityAt(p.deltaH, s) * p.waveNumber, 6283.2);
    const double w = 25.1 / (25.1 + std::sqrt(qw));
    return rounded * w + (1 - w) * knife + afo;
  }

  void setUpScatter() {
    ad = p.horizonDistance[0] - p.horizonDistance[1];
    rr = p.effective[1] / p.effective[0];
    if (ad < 0) {
      ad = -ad;
      rr = 1 / rr;
    }
    etq = (5.67e-6 * p.ns - 2.32e-3) * p.ns + 0.031;  // [Alg. §4, troposcatter]
  }

  // A_scat(s) [Alg. 4.63]; 1001 where the model gives no scatter.
  // Remembers its H0 for the next call, as the Algorithm's sequence of
  // two distances does.
  double scatter(double s) {
    double h0;
    if (h0s > 15) {
      h0 = h0s;
    } else {
      const double th = p.horizonAngle[0] + p.horizonAngle[1] + s * p.curvature;
      double r2 = 2 * p.waveNumber * th;
      const double r1 = r2 * p.effective[0];
      r2 *= p.effective[1];
      if (r1 < 0.2 && r2 < 0.2) return 1001;
      double ss = (s - ad) / (s + ad);
      double q = rr / ss;
      ss = std::max(0.1, ss);
      q = std::min(std::max(0.1, q), 10.0);
      const double z0 = (s - ad) * (s + ad) * th * 0.25 / s;
      const double et = (etq * std::exp(-sixthPower(std::min(1.7, z0 / 8.0e3))) + 1) * z0 / 1.7556e3;
      const double ett = std::max(et, 1.0);
      h0 = (frequencyGain(r1, ett) + frequencyGain(r2, ett)) * 0.5;  // H0 [Alg. 6.13]
      // Delta H0 = 6 (0.6 - log10 eta_s) log10 s log10 q [Alg. §4, troposcatter].
      h0 += std::min(h0, 6 * (0.6 - std::log10(ett)) * std::log10(ss) * std::log10(q));
      h0 = positivePart(h0, 0);
      if (et < 1)
        h0 = et * h0 + (1 - et) * 10 *
                           std::log10(std::pow((1 + 1.4142 / r1) * (1 + 1.4142 / r2), 2) * (r1 + r2) /
                                    (r1 + r2 + 2.8284));
      if (h0 > 15 && h0s >= 0) h0 = h0s;
    }
    h0s = h0;
    const double th = angleSum + s * p.curvature;
    return angularDistanceLoss(th * s) + 10 * std::log10(47.7 * p.waveNumber * ((th * th) * (th * th))) -
           0.1 * (p.ns - 301) * std::exp(-th * s / 40e3) + h0;
  }

  // A_los(s) [Alg. 4.44]: the two-ray field over the rough ground, blended
  // with the extended diffraction line by the weight w.
  double lineOfSight(double s, double emd, double aed, double wls) const {
    const double sigma = roughness(irregularityAt(p.deltaH, s));
    const double sumHeights = p.effective[0] + p.effective[1];
    const double sinPsi = sumHeights / std::sqrt(s * s + sumHeights * sumHeights);
    // The reflection coefficient, lessened by the roughness.
    // The quotient (sin psi - Z_g) / (sin psi + Z_g) through the
    // conjugate of its denominator, whose real part sin psi + Re Z_g is
    // positive (Re Z_g > |Im Z_g| > 0): none of the general division's
    // guards against overflow are needed.
    const std::complex<double> below = sinPsi + p.groundImpedance;
    const std::complex<double> quotient = (sinPsi - p.groundImpedance) * std::conj(below) / std::norm(below);
    std::complex<double> r = quotient * std::exp(-std::min(10.0, p.waveNumber * sigma * sinPsi));
    const double q = std::norm(r);
    if (q < 0.25 || q < sinPsi) r *= std::sqrt(sinPsi / q);
    const double extended = emd * s + aed;
    // The phase difference of the two rays, held below pi past pi / 2
    // [Alg. §4, line of sight].
    double delta = p.waveNumber * p.effective[0] * p.effective[1] * 2 / s;
    if (delta > kHalfPi) delta = kPi - kHalfPi * kHalfPi / delta;
    const double twoRay = -4.343 * std::log(std::norm(std::complex<double>(std::cos(delta), -std::sin(delta)) + r));
    return (twoRay - extended) * wls + extended;
  }
};

// The warnings of the path's geometry [Alg. §4, the checks before the
// reference attenuation]: a horizon angle past 200 mrad, a horizon
// distance far from the smooth earth's, a path shorter than its heights'
// difference over 200 mrad.
void geometryWarnings(const Path& p, const Regions& regions, unsigned& warnings) {
  for (int j = 0; j < 2; ++j) {
    if (std::abs(p.horizonAngle[j]) > 200e-3) warnings |= kHorizonAngleLarge;
    if (p.horizonDistance[j] < 0.1 * regions.smoothHorizon[j] || p.horizonDistance[j] > 3 * regions.smoothHorizon[j])
      warnings |= kHorizonDistanceOdd;
  }
  if (p.distance < std::abs(p.effective[0] - p.effective[1]) / 200e-3) warnings |= kPathShorterThanHeights;
}

// A straight line of the attenuation over the distance: slope s + intercept.
struct LossLine {
  double slope, intercept;
};

// The diffraction line through the two distances d3 and d4 beyond the
// horizon [Alg. §4, diffraction]; xae is (k gamma_e^2)^(-1/3).
LossLine diffractionLine(const Regions& regions, double xae) {
  const double d3 = std::max(regions.smoothSum, 1.3787 * xae + regions.horizonSum);
  const double d4 = d3 + 2.7574 * xae;
  const double a3 = regions.diffraction(d3);
  const double a4 = regions.diffraction(d4);
  const double emd = (a4 - a3) / (d4 - d3);
  return {emd, a3 - emd * d3};
}

// k1 and k2 of the line of sight's curve A_el + k1 s + k2 ln s, through
// its two-ray values at d0 and d1 and the diffraction line's at d2
// [Alg. §4, line of sight]: both from the three points while k2 comes out
// positive (or the diffraction line's intercept is not negative), k1
// alone through d1 and d2 otherwise; neither negative.
struct LineOfSightCoefficients {
  double k1, k2;
};
LineOfSightCoefficients lineOfSightCoefficients(const Regions& regions, LossLine diffraction, double wls,
                                                double d0, double d1, double a1, double d2, double a2) {
  const double emd = diffraction.slope, aed = diffraction.intercept;
  double k1 = 0, k2 = 0;
  bool fitted = false;
  if (d0 < d1) {
    const double a0 = regions.lineOfSight(d0, emd, aed, wls);
    const double q = std::log(d2 / d0);
    k2 = std::max(0.0, ((d2 - d0) * (a1 - a0) - (d1 - d0) * (a2 - a0)) /
                           ((d2 - d0) * std::log(d1 / d0) - (d1 - d0) * q));
    fitted = aed >= 0 || k2 > 0;
    if (fitted) {
      k1 = (a2 - a0 - k2 * q) / (d2 - d0);
      if (k1 < 0) {
        k1 = 0;
        k2 = positivePart(a2, a0) / q;
        if (k2 == 0) k1 = emd;
      }
    }
  }
  if (!fitted) {
    k1 = positivePart(a2, a1) / (d2 - d1);
    k2 = 0;
    if (k1 == 0) k1 = emd;
  }
  return {k1, k2};
}

// A_ref in line of sight, d under d_Ls: A_el + k1 d + k2 ln d through
// three distances [Alg. §4, line of sight].
double lineOfSightReference(const Regions& regions, LossLine diffraction, double d) {
  const Path& p = regions.p;
  const double emd = diffraction.slope, aed = diffraction.intercept;
  // w = 1 / (1 + D1 k delta h / max(D2, d_Ls)), D1 = 47.7 m, D2 = 10 km
  // [Alg. §4, line of sight].
  const double wls = 1 / (1 + kLineOfSightD1 * p.waveNumber * p.deltaH / std::max(10e3, regions.smoothSum));
  const double d2 = regions.smoothSum;
  const double a2 = aed + d2 * emd;
  double d0 = 1.908 * p.waveNumber * p.effective[0] * p.effective[1];
  double d1;
  if (aed >= 0) {
    d0 = std::min(d0, 0.5 * regions.horizonSum);
    d1 = d0 + 0.25 * (regions.horizonSum - d0);
  } else {
    d1 = std::max(-aed / emd, 0.25 * regions.horizonSum);
  }
  const double a1 = regions.lineOfSight(d1, emd, aed, wls);
  const LineOfSightCoefficients k = lineOfSightCoefficients(regions, diffraction, wls, d0, d1, a1, d2, a2);
  const double k1 = k.k1, k2 = k.k2;
  // k2 ln s, whose logarithm is not needed when k2 is a zero: for s of
  // 1 m or more the logarithm is not negative, and the product is k2
  // itself, to the sign.
  const auto logTerm = [k2](double s) { return k2 == 0 && s >= 1 ? k2 : k2 * std::log(s); };
  const double ael = a2 - k1 * d2 - logTerm(d2);
  return ael + k1 * d + logTerm(d);
}

// A_ref beyond the horizon: the diffraction line, then the scatter line
// past the distance d_x where they meet [Alg. §4, troposcatter]; the mode
// of the distance d.
double beyondHorizonReference(Regions& regions, LossLine diffraction, double xae, double d, Mode& mode) {
  const double emd = diffraction.slope, aed = diffraction.intercept;
  const double d5 = regions.horizonSum + 200e3;
  const double d6 = d5 + 200e3;
  const double a6 = regions.scatter(d6);
  const double a5 = regions.scatter(d5);
  double ems = emd, aes = aed, dx = 10e6;
  if (a5 < 1000) {
    ems = (a6 - a5) / 200e3;
    dx = std::max(regions.smoothSum, std::max(regions.horizonSum + 0.3 * xae * std::log(47.7 * regions.p.waveNumber),
                                              (a5 - aed - ems * d5) / (emd - ems)));
    aes = (emd - ems) * dx + aed;
  }
  if (d > dx) {
    mode = Mode::Troposcatter;
    return aes + ems * d;
  }
  mode = Mode::Diffraction;
  return aed + emd * d;
}

}  // namespace

double referenceAttenuation(const Path& p, Mode& mode, unsigned& warnings) {
  Regions regions(p);
  geometryWarnings(p, regions, warnings);
  const double xae = cubeRoot(1 / (p.waveNumber * p.curvature * p.curvature));
  const LossLine diffraction = diffractionLine(regions, xae);
  double reference;
  if (p.distance < regions.smoothSum) {
    mode = Mode::LineOfSight;
    reference = lineOfSightReference(regions, diffraction, p.distance);
  } else {
    reference = beyondHorizonReference(regions, diffraction, xae, p.distance, mode);
  }
  // A_ref is not negative [Alg. §4]; where the smooth earth's formulas
  // leave their domain (K past 1.607 makes x negative, and G(x) takes its
  // logarithm) the reference attenuation has no value, and the model takes
  // it as that floor, 0, as the Institute's does.
  return reference > 0 ? reference : 0.0;
}

}  // namespace liaison::itm
