// The point-to-point mode from its inputs to the basic transmission loss:
// the parameters' checks and derived constants [Alg. §3], the
// profile's geometry, the reference attenuation, its quantile and free
// space.
#include "itm/itm.h"

#include <cmath>
#include <complex>

#include "itm/path.h"

namespace liaison::itm {

namespace {

// The limits the Institute's model sets for its inputs, beyond which it
// gives no value.
constexpr double kMinHeight = kLowestTerminalHeight, kMaxHeight = kHighestTerminalHeight;
constexpr double kMinFrequency = 20, kMaxFrequency = 20000;      // MHz
constexpr double kMinRefractivity = 250, kMaxRefractivity = 400;  // N-units
// Where the Algorithm's ranges of good use end [Alg. §3, the
// warnings of the preparation]: k from 0.838 to 210 (40 MHz to 10 GHz),
// heights from 1 to 1000 m, paths up to 1000 km.
constexpr double kWarnMinWaveNumber = 0.838, kWarnMaxWaveNumber = 210;
constexpr double kWarnMinHeight = 1, kWarnMaxHeight = 1000;
constexpr double kWarnMaxDistance = 1000e3, kMinDistance = 1e3;
// Paths longer than the earth's circumference have no meaning here.
constexpr double kLongestPath = 40000e3;  // m
// f0 = 47.7 MHz m: k = f / f0 [Alg. 1.1].
constexpr double kWaveNumberFrequency = 47.7;
// 18000 sigma / f (f in MHz), the imaginary part of the ground's relative
// permittivity, and 0.017778 in the smooth earth's K = 0.017778 C0 f^(-1/3)
// / |Z_g| [Longley and Rice 1968, §3].
constexpr double kConductivityFactor = 18000, kSurfaceConstant = 0.017778;
// z1 = 9.46 km, the scale height of refractivity: Ns = N0 exp(-zs / z1)
// [Alg. 1.2].
constexpr double kRefractivityScaleHeight = 9460;
// gamma_a = 157e-9 1/m and N1 = 179.3 N-units: gamma_e = gamma_a (1 -
// 0.04665 exp(Ns / N1)) [Alg. 1.3].
constexpr double kEarthCurvature = 157e-9, kCurvatureRefractivity = 179.3;

bool percentage(double p) { return p > 0 && p < 100; }

bool validVariability(int v) { return v >= 0 && v <= 33 && v % 10 <= 3; }

Result undefined(Undefined reason) {
  Result r;
  r.reason = reason;
  return r;
}

}  // namespace

const char* warningText(unsigned bit) {
  switch (bit) {
    case kFrequencyNearLimits: return "frequence hors de 40 MHz a 10 GHz, ou le modele est moins sur";
    case kHeightNearLimits: return "hauteur d'antenne hors de 1 m a 1000 m, ou le modele est moins sur";
    case kPathUnderOneKm: return "trajet de moins de 1 km, sous le domaine du modele";
    case kPathShorterThanHeights: return "trajet court devant l'ecart des hauteurs effectives (pente de plus de 200 mrad)";
    case kPathVeryLong: return "trajet de plus de 1000 km, resultat a prendre avec precaution";
    case kHorizonAngleLarge: return "angle d'horizon de plus de 200 mrad, hors des petits angles du modele";
    case kHorizonDistanceOdd: return "distance d'horizon hors de 0,1 a 3 fois celle de la terre lisse";
    case kSurfaceRefractivityOutOfRange: return "refractivite de surface hors de 250 a 400 unites N";
    case kExtremeVariability: return "pourcentage tres loin dans la queue de sa distribution";
    default: return "";
  }
}

const char* undefinedText(Undefined reason) {
  switch (reason) {
    case Undefined::None: return "";
    case Undefined::Profile: return "profil inutilisable (moins de 2 ou plus de 10^8 intervalles, pas non positif, hauteur non finie ou hors de 1000 km, trajet de plus de 40000 km)";
    case Undefined::TerminalHeight: return "hauteur d'antenne hors de 0,5 m a 3000 m";
    case Undefined::Frequency: return "frequence hors de 20 MHz a 20 GHz";
    case Undefined::Refractivity: return "refractivite hors de 250 a 400 unites N";
    case Undefined::GroundConstants: return "constantes du sol hors du modele";
    case Undefined::Climate: return "climat hors de 1 a 7";
    case Undefined::Variability: return "mode de variabilite hors de 0-3, 10-13, 20-23, 30-33";
    case Undefined::Percentage: return "pourcentage hors de 0 a 100 exclus";
    case Undefined::NoFiniteValue: return "le modele ne donne pas de valeur finie";
  }
  return "";
}

Undefined checkParameters(double frequencyMHz, const Parameters& p) {
  if (!(frequencyMHz >= kMinFrequency && frequencyMHz <= kMaxFrequency)) return Undefined::Frequency;
  const double n = p.surfaceRefractivity ? *p.surfaceRefractivity : p.refractivity;
  if (!(n >= kMinRefractivity && n <= kMaxRefractivity)) return Undefined::Refractivity;
  if (!(p.permittivity > 1 && std::isfinite(p.permittivity)) || !(p.conductivity > 0 && std::isfinite(p.conductivity)))
    return Undefined::GroundConstants;
  if (p.climate < 1 || p.climate > 7) return Undefined::Climate;
  if (!validVariability(p.variability)) return Undefined::Variability;
  if (p.reliabilityConfidence) {
    if (!percentage(p.reliabilityConfidence->first) || !percentage(p.reliabilityConfidence->second))
      return Undefined::Percentage;
  } else if (!percentage(p.time) || !percentage(p.location) || !percentage(p.situation)) {
    return Undefined::Percentage;
  }
  return Undefined::None;
}

PreparedRun prepareRun(double frequencyMHz, const Parameters& parameters) {
  PreparedRun run;
  run.parameters = parameters;
  run.frequencyMHz = frequencyMHz;
  run.reason = checkParameters(frequencyMHz, parameters);
  if (run.reason != Undefined::None) return run;
  run.waveNumber = frequencyMHz / kWaveNumberFrequency;
  // The ground's transfer impedance [Alg. §3], from the relative
  // permittivity in Longley and Rice's (1968) form, epsilon + i 18000
  // sigma / f.
  const std::complex<double> permittivity(parameters.permittivity,
                                          kConductivityFactor * parameters.conductivity / frequencyMHz);
  std::complex<double> impedance = std::sqrt(permittivity - 1.0);
  if (parameters.polarization == Polarization::Vertical) impedance /= permittivity;
  if (impedance.real() <= std::abs(impedance.imag())) {
    run.reason = Undefined::GroundConstants;
    return run;
  }
  run.groundImpedance[0] = impedance.real();
  run.groundImpedance[1] = impedance.imag();
  run.frequencyCubeRoot = std::cbrt(frequencyMHz);
  run.surfaceFactor = kSurfaceConstant / (run.frequencyCubeRoot * std::abs(impedance));
  if (parameters.reliabilityConfidence) {
    // In every mode, reliability is the time's percentage and confidence
    // the situation's, the location at its median (Alg. §5; NTIA Report
    // 82-100, the reliability and confidence of a point-to-point link).
    run.deviates[0] = inverseComplementaryNormal(parameters.reliabilityConfidence->first / 100);
    run.deviates[1] = 0;
    run.deviates[2] = inverseComplementaryNormal(parameters.reliabilityConfidence->second / 100);
  } else {
    run.deviates[0] = inverseComplementaryNormal(parameters.time / 100);
    run.deviates[1] = inverseComplementaryNormal(parameters.location / 100);
    run.deviates[2] = inverseComplementaryNormal(parameters.situation / 100);
  }
  const FrequencyTerms terms = frequencyTerms(run.waveNumber, parameters.climate);
  run.frequencyGain[0] = terms.gMinus;
  run.frequencyGain[1] = terms.gPlus;
  run.distanceFrequencyTerm = terms.distance;
  // Free space: 32.45 dB at 1 MHz and 1 km.
  run.freeSpaceFrequencyTerm = 32.45 + 20 * std::log10(frequencyMHz);
  return run;
}

Result pointToPoint(const double* z, std::size_t intervals, double xi, double txHeight, double rxHeight,
                    double frequencyMHz, const Parameters& parameters) {
  return pointToPoint(z, intervals, xi, txHeight, rxHeight, prepareRun(frequencyMHz, parameters));
}

Result pointToPoint(const double* z, std::size_t intervals, double xi, double txHeight, double rxHeight,
                    const PreparedRun& run) {
  if (run.reason != Undefined::None) return undefined(run.reason);
  const Parameters& parameters = run.parameters;
  if (intervals < 2 || intervals > kMostIntervals || !(xi > 0) || !std::isfinite(xi))
    return undefined(Undefined::Profile);
  const GroundHeights ground = groundHeights(z, intervals);
  if (!ground.usable) return undefined(Undefined::Profile);
  if (!(txHeight >= kMinHeight && txHeight <= kMaxHeight) || !(rxHeight >= kMinHeight && rxHeight <= kMaxHeight))
    return undefined(Undefined::TerminalHeight);

  Result r;
  Path path;
  path.distance = static_cast<double>(intervals) * xi;
  if (!(path.distance <= kLongestPath)) return undefined(Undefined::Profile);
  path.height[0] = txHeight;
  path.height[1] = rxHeight;
  path.waveNumber = run.waveNumber;
  // The surface refractivity, from N0 reduced by the mean height of the
  // ground, unless given [Alg. 1.2]; then the effective curvature
  // [Alg. 1.3].
  path.ns = parameters.surfaceRefractivity
                ? *parameters.surfaceRefractivity
                : parameters.refractivity * std::exp(-ground.middle / kRefractivityScaleHeight);
  path.curvature = kEarthCurvature * (1 - 0.04665 * std::exp(path.ns / kCurvatureRefractivity));
  if (!(path.curvature > 0)) return undefined(Undefined::Refractivity);
  if (path.ns < kMinRefractivity || path.ns > kMaxRefractivity) r.warnings |= kSurfaceRefractivityOutOfRange;
  path.groundImpedance = {run.groundImpedance[0], run.groundImpedance[1]};
  path.frequencyCubeRoot = run.frequencyCubeRoot;
  path.surfaceFactor = run.surfaceFactor;

  if (path.waveNumber < kWarnMinWaveNumber || path.waveNumber > kWarnMaxWaveNumber) r.warnings |= kFrequencyNearLimits;
  for (double h : path.height)
    if (h < kWarnMinHeight || h > kWarnMaxHeight) r.warnings |= kHeightNearLimits;
  if (path.distance < kMinDistance) r.warnings |= kPathUnderOneKm;
  if (path.distance > kWarnMaxDistance) r.warnings |= kPathVeryLong;

  profileGeometry(z, intervals, xi, ground, path);
  const double reference = referenceAttenuation(path, r.mode, r.warnings);
  const Deviates deviates{run.deviates[0], run.deviates[1], run.deviates[2]};
  const FrequencyTerms terms{run.frequencyGain[0], run.frequencyGain[1], run.distanceFrequencyTerm};
  const double quantile =
      quantileAttenuation(reference, path, parameters.climate, parameters.variability, terms, deviates, r.warnings);
  r.freeSpace = run.freeSpaceFrequencyTerm + 20 * std::log10(path.distance / 1000);
  r.loss = quantile + r.freeSpace;
  if (!std::isfinite(r.loss)) return undefined(Undefined::NoFiniteValue);
  r.distanceKm = path.distance / 1000;
  r.reference = reference;
  r.deltaH = path.deltaH;
  r.ns = path.ns;
  for (int j = 0; j < 2; ++j) {
    r.horizonAngle[j] = path.horizonAngle[j] * 1000;
    r.horizonDistance[j] = path.horizonDistance[j] / 1000;
    r.effectiveHeight[j] = path.effective[j];
  }
  r.defined = true;
  return r;
}

}  // namespace liaison::itm
