#include "link/path_loss.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "sites/validity.h"
#include "indexed_tables.h"
#include "link/link_budget.h"

namespace liaison {
namespace {

TEST(PathLoss, WorkedValues) {
  // Published figures are given to 0.01 dB.
  struct Case {
    PathLossModel model;
    double f, hb, hm, d;  // MHz, m, m, km
    double loss;          // dB
    const char* source;
  } const cases[] = {
      // The textbook example of Hata's large-city formula: a(hm) = 1.045 dB,
      // L = 69.55 + 77.28 - 27.64 - 1.05 + 31.8 log 4 = 137.29 dB.
      {PathLossModel::HataLargeCity, 900, 100, 2, 4, 137.29, "large city, 900 MHz"},
      // The exercise of 800 and 1500 MHz at 1 km, 30 m and 1 m, small and
      // medium city, and its 2000 MHz sequel with the COST-231 extension:
      // a(hm) = (1.1 log f - 0.7) hm - (1.56 log f - 0.8), so
      // a(1 m) = 0.1 - 0.46 log f (800 MHz: 0.1 - 0.46 x 2.9031 = -1.235 dB)
      // and L = 69.55 + 75.945 - 20.414 + 1.235 = 126.32 dB.
      {PathLossModel::HataUrban, 800, 30, 1, 1, 126.32, "small city, 800 MHz"},
      {PathLossModel::HataUrban, 1500, 30, 1, 1, 133.58, "small city, 1500 MHz"},
      {PathLossModel::Cost231, 2000, 30, 1, 1, 139.21, "COST-231, 2000 MHz"},
      // 3 dB more in a metropolitan centre.
      {PathLossModel::Cost231Metropolitan, 2000, 30, 1, 1, 142.21, "COST-231 metropole"},
      // 900 MHz, 30 m, 1.5 m, worked by hand (log 900 = 2.95424):
      // a(1.5) = 1.5 x 2.54967 - 3.80862 = 0.0159 dB,
      // urban 1 km 126.40 dB, 10 km 161.63 dB (35.22 dB a decade).
      {PathLossModel::HataUrban, 900, 30, 1.5, 1, 126.40, "urban 1 km"},
      {PathLossModel::HataUrban, 900, 30, 1.5, 10, 161.63, "urban 10 km"},
      // At 5 km the urban loss is 151.02 dB; suburban takes
      // 2 (log(900 / 28))^2 + 5.4 = 9.94 dB off it, open area
      // 4.78 (log 900)^2 - 18.33 log 900 + 40.94 = 28.50 dB.
      {PathLossModel::HataSuburban, 900, 30, 1.5, 5, 141.08, "suburban 5 km"},
      {PathLossModel::HataRural, 900, 30, 1.5, 5, 122.52, "open area 5 km"},
      // Large city below 300 MHz: 8.29 (log 1.54 hm)^2 - 1.1.
      {PathLossModel::HataLargeCity, 150, 30, 1.5, 1, 106.07, "large city, 150 MHz"},
      // Plane earth at 10 km, 30 m, 1.5 m: 160 - 29.54 - 3.52 = 126.94 dB,
      // above the free-space 111.48 dB.
      {PathLossModel::TwoRay, 900, 30, 1.5, 10, 126.94, "two rays, 10 km"},
      // At 500 m plane earth gives 74.89 dB, below free space at the slant
      // distance sqrt(0.5^2 + 0.0285^2) = 0.500811 km: 91.48 - 6.01 = 85.48 dB.
      {PathLossModel::TwoRay, 900, 30, 1.5, 0.5, 85.48, "two rays, 500 m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_NEAR(pathLoss(c.model, {c.f, c.hb, c.hm, c.d}), c.loss, 0.005);
  }
}

// The published formulas, each in one expression as the papers sum it:
// Hata's mobile height corrections and urban loss.
double smallCity(double f, double hm) {
  return (1.1 * std::log10(f) - 0.7) * hm - (1.56 * std::log10(f) - 0.8);
}
double largeCity(double f, double hm) {
  const double t = f < 300 ? std::log10(1.54 * hm) : std::log10(11.75 * hm);
  return f < 300 ? 8.29 * t * t - 1.1 : 3.2 * t * t - 4.97;
}
double urban(double constant, double factor, double f, double hb, double d, double a) {
  return constant + factor * std::log10(f) - 13.82 * std::log10(hb) - a +
         (44.9 - 6.55 * std::log10(hb)) * std::log10(d);
}

// Each model's loss, worked in two steps and its height terms kept from
// one pair to the next, is the double of its published formula, to the
// bit: over more frequencies and heights than are kept, visited in turn
// so that kept terms are taken, dropped and worked again.
TEST(PathLoss, KeptHeightTermsGiveThePublishedFormulaToTheBit) {
  using std::log10;
  using Formula = double (*)(double f, double hb, double hm, double d);
  const struct {
    PathLossModel model;
    Formula formula;
  } models[] = {
      {PathLossModel::HataUrban,
       [](double f, double hb, double hm, double d) { return urban(69.55, 26.16, f, hb, d, smallCity(f, hm)); }},
      {PathLossModel::HataLargeCity,
       [](double f, double hb, double hm, double d) { return urban(69.55, 26.16, f, hb, d, largeCity(f, hm)); }},
      {PathLossModel::HataSuburban,
       [](double f, double hb, double hm, double d) {
         const double t = log10(f / 28);
         return urban(69.55, 26.16, f, hb, d, smallCity(f, hm)) - 2 * t * t - 5.4;
       }},
      {PathLossModel::HataRural,
       [](double f, double hb, double hm, double d) {
         const double t = log10(f);
         return urban(69.55, 26.16, f, hb, d, smallCity(f, hm)) - 4.78 * t * t + 18.33 * t - 40.94;
       }},
      {PathLossModel::Cost231,
       [](double f, double hb, double hm, double d) { return urban(46.3, 33.9, f, hb, d, smallCity(f, hm)); }},
      {PathLossModel::Cost231Metropolitan,
       [](double f, double hb, double hm, double d) { return urban(46.3, 33.9, f, hb, d, smallCity(f, hm)) + 3; }},
      {PathLossModel::TwoRay,
       [](double f, double hb, double hm, double d) {
         const double height = (hb - hm) / 1000;
         return std::fmax(40 * log10(d * 1000) - 20 * log10(hb) - 20 * log10(hm),
                          20.0 * log10(f) + 32.4 + 20.0 * log10(std::sqrt(d * d + height * height)));
       }},
  };
  struct Pair {
    double f, hb, hm, d;  // MHz, m, m, km
  };
  // First each height's distances one after the other (its terms kept),
  // then the distances outermost: 24 frequencies and heights in turn,
  // more than are kept, so that each is worked again.
  std::vector<Pair> pairs;
  const double distances[] = {0.3, 1, 4.2, 19.99};
  for (const bool distancesInside : {true, false})
    for (std::size_t k = 0; k < 4 * 24; ++k) {
      const std::size_t key = distancesInside ? k / 4 : k % 24;
      const std::size_t distance = distancesInside ? k % 4 : k / 24;
      pairs.push_back({std::array{150.0, 450.0, 900.0, 1800.0}[key % 4],
                       std::array{30.0, 47.5, 200.0}[key / 4 % 3], std::array{1.0, 1.5}[key / 12],
                       distances[distance]});
    }
  for (const auto& m : models)
    for (const Pair& p : pairs) {
      SCOPED_TRACE(testing::Message() << modelName(m.model) << " " << p.f << " MHz " << p.hb
                                      << " m " << p.hm << " m " << p.d << " km");
      EXPECT_EQ(std::bit_cast<std::uint64_t>(pathLoss(m.model, {p.f, p.hb, p.hm, p.d})),
                std::bit_cast<std::uint64_t>(m.formula(p.f, p.hb, p.hm, p.d)));
    }
}

TEST(PathLoss, UndefinedInputs) {
  for (PathLossModel model : {PathLossModel::HataUrban, PathLossModel::Cost231, PathLossModel::TwoRay}) {
    SCOPED_TRACE(std::string(modelName(model)));
    EXPECT_TRUE(std::isnan(pathLoss(model, {900, 0, 1.5, 1})));
    EXPECT_TRUE(std::isnan(pathLoss(model, {900, -30, 1.5, 1})));
    EXPECT_TRUE(std::isnan(pathLoss(model, {900, 30, 0, 1})));
    EXPECT_TRUE(std::isnan(pathLoss(model, {900, 30, 1.5, 0})));
    EXPECT_TRUE(std::isnan(pathLoss(model, {0, 30, 1.5, 1})));
    EXPECT_TRUE(std::isfinite(pathLoss(model, {900, 30, 1.5, 1})));
  }
}

Antenna indexedAntenna(float azimuth, float tilt) {
  Antenna antenna;
  fillIndexedTables(antenna);
  antenna.set(Vector3(0, 0, 0.03f), 20, 900, azimuth, tilt, 3);
  return antenna;
}

TEST(BackHalf, ByYOrByAzimuth) {
  struct Case {
    float azimuth, x, y;
    float byY, byAzimuth;  // the vertical entries read, offset by 1000
  } const cases[] = {
      // In the README's example the mobile is 2 degrees off the azimuth
      // 120: the y rule reads the back half (elevation -1.01, less the
      // tilt -2: 180 + 1.01 + 2), the azimuth rule the front (0.99).
      {120, 1.5f, -0.8f, 1183, 1001},
      // Behind an antenna facing +y: both rules read the back half.
      {0, 0, -2, 1183, 1183},
      // Azimuth 180, mobile along -y, in front: only the y rule turns it.
      {180, 0, -2, 1183, 1001},
      // Azimuth 180, mobile along +y, behind it.
      {180, 0, 2, 1001, 1183},
      // Exactly 90 degrees off is not more than 90: the front half.
      {0, 2, 0, 1001, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.azimuth << " " << c.x << " " << c.y);
    const Antenna antenna = indexedAntenna(c.azimuth, -2);
    Mobile mobile;
    mobile.set(Vector3(c.x, c.y, 0), 0, 0);
    const AntennaTerms terms = antennaTerms(antenna);
    EXPECT_EQ(linkBudget(antenna, terms, mobile, {PathLossModel::FreeSpace, BackHalf::NegativeY}).vertical,
              c.byY);
    EXPECT_EQ(linkBudget(antenna, terms, mobile, {PathLossModel::FreeSpace, BackHalf::Azimuth}).vertical,
              c.byAzimuth);
  }
}

std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(LinkBudgetValue, DefaultChoicesAreLiaisonsFiguresBitForBit) {
  // Each figure worked on its own, by the functions whose entries and
  // values are tested one by one; linkBudget, which works the offset once
  // for all of them, must give the very floats with the default choices,
  // whatever the pair.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> position(-20, 20), angle(0, 359.99f), tilt(-90, 90),
      level(0, 0.2f);
  for (int i = 0; i < 2000; ++i) {
    Antenna antenna = indexedAntenna(angle(random), tilt(random));
    antenna.set(Vector3(position(random), position(random), level(random)), 1 + level(random) * 100,
                100 + level(random) * 10000, antenna.azimuth, antenna.tilt, level(random) * 10);
    antenna.gain = level(random) * 100;
    Mobile mobile;
    mobile.set(Vector3(position(random), position(random), level(random)), level(random) * 10,
               level(random) * 10);
    const LinkBudget budget = linkBudget(antenna, antennaTerms(antenna), mobile, BudgetChoices{});
    ASSERT_EQ(bits(budget.horizontal), bits(horizontalAttenuation(antenna, mobile))) << i;
    ASSERT_EQ(bits(budget.vertical), bits(verticalAttenuation(antenna, mobile)));
    ASSERT_EQ(bits(budget.distance), bits(distance(antenna, mobile)));
    ASSERT_EQ(bits(budget.propagation), bits(freeSpaceLoss(antenna.frequency, budget.distance)));
  }
}

TEST(Validity, OneWarningPerParameterForItsFirstValue) {
  ValidityWarnings warnings(PathLossModel::HataUrban);
  warnings.check({900, 30, 1.5, 5}, 0);        // inside every range
  warnings.check({1800, 30, 1.5, 0.5}, 7);     // frequency and distance out
  warnings.check({2000, 30, 1.5, 0.2}, 9);     // later: not the ones named
  warnings.check({1900, 20, 0, 0.3}, 3);       // a height of 0: no range warning, said apart
  warnings.check({900, 29.9999993, 1.5, 1}, 1);  // 0.03 km stored as a float: on the bound
  ValidityWarnings other(PathLossModel::HataUrban);
  other.check({1600, 300, 1.5, 25}, 5);        // another thread's earlier frequency
  warnings.merge(other);
  std::ostringstream err;
  warnings.print(err);
  EXPECT_EQ(err.str(),
            "couverture: avertissement : hata-urbain : frequence 1600 MHz hors du domaine de "
            "validite (150 a 1500 MHz) ; les valeurs sont calculees quand meme\n"
            "couverture: avertissement : hata-urbain : hauteur de l'antenne 300 m hors du domaine "
            "de validite (30 a 200 m) ; les valeurs sont calculees quand meme\n"
            "couverture: avertissement : hata-urbain : distance 25 km hors du domaine de validite "
            "(1 a 20 km) ; les valeurs sont calculees quand meme\n"
            "couverture: avertissement : hata-urbain n'a pas de valeur a une hauteur du mobile de "
            "0 m (domaine de validite : 1 a 10 m) ; les lignes concernees sont indefinies\n");
  // The two-ray model holds beyond its break distance 4 hb hm / lambda:
  // 4 x 30 x 1.5 / (299.79 / 900) = 540 m.
  ValidityWarnings twoRay(PathLossModel::TwoRay);
  twoRay.check({900, 30, 1.5, 0.5}, 0);
  std::ostringstream near;
  twoRay.print(near);
  EXPECT_EQ(near.str(), "couverture: avertissement : deux-rayons : distance 0.5 km hors du domaine "
                        "de validite (0.540374 km et plus) ; les valeurs sont calculees quand meme\n");
}

TEST(Validity, BoundsWithinAFloatsPrecision) {
  // A stored float is within 2^-23 of its value, relative: a value that
  // close to a bound is on it, no warning; a value 1.5 times that far
  // beyond it is outside.  Hata's ranges (f 150-1500 MHz, hb 30-200 m,
  // hm 1-10 m, d 1-20 km), COST-231's frequencies (1500-2000 MHz), and the
  // two-ray break distance 4 hb hm / lambda at 900 MHz, 30 m and 1.5 m:
  // 180 m / (299.792458 / 900 m) = 162000 / 299792.458 km = 0.54037383 km.
  constexpr double kFloat = 1.0 / (1 << 23);
  struct Case {
    PathLossModel model;
    Parameter parameter;
    double bound;
    double outward;  // -1 for a lower bound, +1 for an upper one
    const char* name;
  } const cases[] = {
      {PathLossModel::HataUrban, Parameter::Frequency, 150, -1, "frequence"},
      {PathLossModel::HataUrban, Parameter::Frequency, 1500, 1, "frequence"},
      {PathLossModel::HataUrban, Parameter::AntennaHeight, 30, -1, "hauteur de l'antenne"},
      {PathLossModel::HataUrban, Parameter::AntennaHeight, 200, 1, "hauteur de l'antenne"},
      {PathLossModel::HataUrban, Parameter::MobileHeight, 1, -1, "hauteur du mobile"},
      {PathLossModel::HataUrban, Parameter::MobileHeight, 10, 1, "hauteur du mobile"},
      {PathLossModel::HataUrban, Parameter::Distance, 1, -1, "distance"},
      {PathLossModel::HataUrban, Parameter::Distance, 20, 1, "distance"},
      {PathLossModel::Cost231, Parameter::Frequency, 1500, -1, "frequence"},
      {PathLossModel::Cost231, Parameter::Frequency, 2000, 1, "frequence"},
      {PathLossModel::Cost231Metropolitan, Parameter::AntennaHeight, 200, 1,
       "hauteur de l'antenne"},
      {PathLossModel::TwoRay, Parameter::Distance, 162000 / 299792.458, -1, "distance"},
  };
  for (const Case& c : cases) {
    for (const double away : {0.0, 0.5, 1.5}) {
      SCOPED_TRACE(testing::Message() << modelName(c.model) << " " << c.name << " " << c.bound
                                      << " " << away << " float steps beyond");
      // Inside every range but the one tried.
      PathLossInputs inputs{c.model == PathLossModel::HataUrban ? 900.0 : 1800.0, 50, 1.5, 5};
      if (c.model == PathLossModel::TwoRay) inputs = {900, 30, 1.5, 5};
      const double value = c.bound * (1 + c.outward * away * kFloat);
      switch (c.parameter) {
        case Parameter::Frequency: inputs.frequency = value; break;
        case Parameter::AntennaHeight: inputs.antennaHeight = value; break;
        case Parameter::MobileHeight: inputs.mobileHeight = value; break;
        case Parameter::Distance: inputs.distance = value; break;
      }
      ValidityWarnings warnings(c.model);
      warnings.check(inputs, 0);
      std::ostringstream err;
      warnings.print(err);
      const std::string text = err.str();
      if (away < 1) {
        EXPECT_EQ(text, "");
      } else {
        // One warning, naming the parameter.
        EXPECT_EQ(text.rfind(std::string("couverture: avertissement : ") +
                                 std::string(modelName(c.model)) + " : " + c.name + " ",
                             0),
                  0u)
            << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
      }
    }
  }
}

}  // namespace
}  // namespace liaison
