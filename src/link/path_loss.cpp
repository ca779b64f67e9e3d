#include "link/path_loss.h"

#include <cmath>
#include <limits>

namespace liaison {

namespace {

// M. Hata, "Empirical formula for propagation loss in land mobile radio
// services", IEEE Trans. Veh. Technol. VT-29 (3), 317-325, 1980, after
// Y. Okumura et al., Rev. Elec. Comm. Lab. 16, 1968.  Urban loss:
//   69.55 + 26.16 log f - 13.82 log hb - a(hm) + (44.9 - 6.55 log hb) log d
constexpr double kHataConstant = 69.55;
constexpr double kHataFrequency = 26.16;
constexpr double kHataBaseHeight = 13.82;
constexpr double kHataSlope = 44.9;
constexpr double kHataSlopeHeight = 6.55;

// COST Action 231, "Digital mobile radio towards future generation
// systems", final report, EUR 18957, 1999, section 4.4.3: the Hata loss
// with 46.3 + 33.9 log f in place of 69.55 + 26.16 log f, plus C = 0 dB
// (medium cities, suburban) or 3 dB (metropolitan centres).
constexpr double kCostConstant = 46.3;
constexpr double kCostFrequency = 33.9;
constexpr double kCostMetropolitan = 3;

// The plane-earth loss of two rays (direct and ground-reflected) far
// beyond the break distance 4 hb hm / lambda: 40 log d - 20 log hb -
// 20 log hm, d in m (W. C. Jakes, "Microwave mobile communications", 1974;
// J. D. Parsons, "The mobile radio propagation channel", 2000, ch. 2).
constexpr double kLightSpeed = 299.792458;  // m/us: lambda in m = c / f in MHz

// The mobile height correction a(hm) of Hata.  Small and medium city:
double smallCityCorrection(double f, double hm) {
  return (1.1 * std::log10(f) - 0.7) * hm - (1.56 * std::log10(f) - 0.8);
}

// Large city: the formula of the nearer published band (the table of
// models warns of a frequency between them).
double largeCityCorrection(double f, double hm) {
  if (f < kLargeCitySplitMHz) {
    const double term = std::log10(1.54 * hm);
    return 8.29 * term * term - 1.1;
  }
  const double term = std::log10(11.75 * hm);
  return 3.2 * term * term - 4.97;
}

// The urban loss's terms: those before the distance's, summed, and the
// distance's factor (44.9 - 6.55 log hb), the formula's order kept:
//   ((69.55 + 26.16 log f) - 13.82 log hb) - a(hm) + (44.9 - 6.55 log hb) log d.
// The terms subtracted after it start at +0 (x - 0 is x for every x, -0
// included).
HeightTerms hataUrban(double constant, double frequencyFactor, const PathLossInputs& in,
                      double correction) {
  HeightTerms t;
  t.terms[0] = constant + frequencyFactor * std::log10(in.frequency) -
               kHataBaseHeight * std::log10(in.antennaHeight) - correction;
  t.terms[1] = kHataSlope - kHataSlopeHeight * std::log10(in.antennaHeight);
  return t;
}

}  // namespace

double freeSpaceFrequencyTerms(double frequency) { return 20.0 * std::log10(frequency) + 32.4; }

double freeSpaceLossFrom(double frequencyTerms, double distance) {
  return frequencyTerms + 20.0 * std::log10(distance);
}

bool definedInputs(const PathLossInputs& in) {
  // log10 of zero or less has no value; NaN fails every test.
  return in.antennaHeight > 0 && in.mobileHeight > 0 && in.distance > 0 && in.frequency > 0;
}

// The Hata family: terms[0] + terms[1] log d, less terms[2], terms[3]
// and terms[4] in turn (a term that the formula adds is held negated:
// x - (-y) is x + y exactly).
double hataLossAt(const HeightTerms& t, const PathLossInputs& in) {
  return t.terms[0] + t.terms[1] * std::log10(in.distance) - t.terms[2] - t.terms[3] - t.terms[4];
}

HeightTerms hataUrbanTerms(const PathLossInputs& in) {
  return hataUrban(kHataConstant, kHataFrequency, in, smallCityCorrection(in.frequency, in.mobileHeight));
}

HeightTerms hataLargeCityTerms(const PathLossInputs& in) {
  return hataUrban(kHataConstant, kHataFrequency, in, largeCityCorrection(in.frequency, in.mobileHeight));
}

// The urban loss - 2 (log (f / 28))^2 - 5.4.
HeightTerms hataSuburbanTerms(const PathLossInputs& in) {
  const double term = std::log10(in.frequency / 28);
  HeightTerms t = hataUrbanTerms(in);
  t.terms[2] = 2 * term * term;
  t.terms[3] = 5.4;
  return t;
}

// The urban loss - 4.78 (log f)^2 + 18.33 log f - 40.94.
HeightTerms hataRuralTerms(const PathLossInputs& in) {
  const double term = std::log10(in.frequency);
  HeightTerms t = hataUrbanTerms(in);
  t.terms[2] = 4.78 * term * term;
  t.terms[3] = -(18.33 * term);
  t.terms[4] = 40.94;
  return t;
}

HeightTerms cost231Terms(const PathLossInputs& in) {
  return hataUrban(kCostConstant, kCostFrequency, in, smallCityCorrection(in.frequency, in.mobileHeight));
}

// The COST-231 loss + C, C = 3 dB.
HeightTerms cost231MetropolitanTerms(const PathLossInputs& in) {
  HeightTerms t = cost231Terms(in);
  t.terms[2] = -kCostMetropolitan;
  return t;
}

// The plane-earth loss 40 log (1000 d) - 20 log hb - 20 log hm, never
// below liaison's free-space loss at the slant distance: terms[0] and
// terms[1] the two heights' terms, terms[2] the free space's frequency
// terms, terms[3] the heights' difference in km.
HeightTerms twoRayTerms(const PathLossInputs& in) {
  HeightTerms t;
  t.terms[0] = 20 * std::log10(in.antennaHeight);
  t.terms[1] = 20 * std::log10(in.mobileHeight);
  t.terms[2] = freeSpaceFrequencyTerms(in.frequency);
  t.terms[3] = (in.antennaHeight - in.mobileHeight) / 1000;
  return t;
}

double twoRayLossAt(const HeightTerms& t, const PathLossInputs& in) {
  const double planeEarth = 40 * std::log10(in.distance * 1000) - t.terms[0] - t.terms[1];
  // liaison's free-space loss for the same pair, at the distance it
  // shows: the straight one, not the horizontal one.
  const double height = t.terms[3];
  const double slant = in.slantDistance > 0 ? in.slantDistance
                                            : std::sqrt(in.distance * in.distance + height * height);
  return std::fmax(planeEarth, freeSpaceLossFrom(t.terms[2], slant));
}

double twoRayBreakDistance(const PathLossInputs& in) {
  const double wavelength = kLightSpeed / in.frequency;  // m
  return 4 * in.antennaHeight * in.mobileHeight / wavelength / 1000;
}

}  // namespace liaison
