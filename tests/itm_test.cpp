// The Irregular Terrain Model against its published cases, each with its
// own published inputs, within their printed precision; two flat paths
// worked separately; the reasons and warnings of its limits; the
// profile's walks giving the same doubles on four lanes and on two.
#include "itm/itm.h"
#include "itm/path.h"
#include "platform/processor.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace liaison::itm {
namespace {

// A profile in the ITM tools' format: np, xi, then the heights.
struct Profile {
  std::size_t intervals;
  double spacing;
  std::vector<double> heights;
};
Profile profileFrom(const std::string& line) {
  std::vector<double> numbers;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) numbers.push_back(std::stod(field));
  return {static_cast<std::size_t>(numbers.at(0)), numbers.at(1), {numbers.begin() + 2, numbers.end()}};
}
std::vector<Profile> profilesIn(const char* name) {
  std::ifstream in(std::string(LIAISON_SOURCE_DIR) + "/tests/fixtures/itm/" + name);
  std::vector<Profile> profiles;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) profiles.push_back(profileFrom(line));
  return profiles;
}
Result run(const Profile& p, double tx, double rx, double f, const Parameters& parameters) {
  EXPECT_EQ(p.heights.size(), p.intervals + 1);
  return pointToPoint(p.heights.data(), p.intervals, p.spacing, tx, rx, f, parameters);
}

TEST(Itm, InstituteCases) {
  // tests/p2p.csv of the Institute's repository, one line a profile of
  // tests/pfls.csv: losses printed to 0.01 dB.
  struct Case {
    double tx, rx, epsilon, sigma, n0, f;
    Polarization polarization;
    int climate;
    double time, location, situation;
    int variability;
    double loss;
  } const cases[] = {
      {10, 1, 15, 0.008, 301, 230, Polarization::Vertical, 5, 50, 17, 23, 12, 207.65},
      {3, 1.5, 15, 0.008, 301, 480, Polarization::Vertical, 5, 22, 22, 22, 12, 157.10},
      {15, 3, 15, 0.008, 301, 990, Polarization::Horizontal, 4, 15, 40, 50, 12, 178.53},
      {3, 5, 15, 0.008, 301, 5600, Polarization::Horizontal, 2, 90, 30, 88, 12, 183.26},
      {1.5, 10, 15, 0.008, 301, 8800, Polarization::Vertical, 1, 23, 95, 20, 12, 218.91},
  };
  const std::vector<Profile> profiles = profilesIn("pfls.csv");
  ASSERT_EQ(profiles.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Parameters p;
    p.permittivity = c.epsilon;
    p.conductivity = c.sigma;
    p.refractivity = c.n0;
    p.polarization = c.polarization;
    p.climate = c.climate;
    p.time = c.time;
    p.location = c.location;
    p.situation = c.situation;
    p.variability = c.variability;
    const Result r = run(profiles[i], c.tx, c.rx, c.f, p);
    ASSERT_TRUE(r.defined) << "case " << i + 1;
    EXPECT_NEAR(r.loss, c.loss, 0.005) << "case " << i + 1;
    // The same path through a run prepared once, as a map calls it.
    const PreparedRun prepared = prepareRun(c.f, p);
    const Profile& profile = profiles[i];
    const Result viaRun = pointToPoint(profile.heights.data(), profile.intervals, profile.spacing, c.tx, c.rx, prepared);
    ASSERT_TRUE(viaRun.defined) << "case " << i + 1;
    EXPECT_NEAR(viaRun.loss, c.loss, 0.005) << "case " << i + 1;
  }
}

// The Institute's own figures for 500 paths (fixtures/itm/README.txt):
// every climate, variability mode and form, both polarisations, 20 MHz to
// 20 GHz, heights 0.5 to 3000 m, flat, sea, rough, steep and short
// profiles, and the inputs the model refuses.  Each row's loss within
// 0.005 dB, its mode, its warnings' kinds, and the intermediate figures
// the table prints beside them.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

// The table's warning flags as the model's kinds: each end's flag of a
// kind is that kind, and a path "near its upper limit" or "large" is one.
unsigned kindsOfFlags(unsigned flags) {
  struct Flag {
    unsigned bits, kind;
  } const flagKinds[] = {
      {0x0001 | 0x0002, kHeightNearLimits},         {0x0004, kFrequencyNearLimits},
      {0x0008 | 0x0010, kPathVeryLong},             {0x0020, kPathShorterThanHeights},
      {0x0040, kPathUnderOneKm},                    {0x0080 | 0x0100, kHorizonAngleLarge},
      {0x0200 | 0x0400 | 0x0800 | 0x1000, kHorizonDistanceOdd},
      {0x2000, kExtremeVariability},                {0x4000, kSurfaceRefractivityOutOfRange},
  };
  unsigned kinds = 0;
  for (const Flag& f : flagKinds)
    if (flags & f.bits) kinds |= f.kind;
  return kinds;
}

TEST(Itm, InstituteReferenceTable) {
  std::ifstream in(std::string(LIAISON_SOURCE_DIR) + "/tests/fixtures/itm/reference_cases.csv");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  const std::vector<std::string> header = fieldsOf(line);
  const auto column = [&](const char* name) {
    const auto at = std::find(header.begin(), header.end(), name);
    EXPECT_NE(at, header.end()) << name;
    return static_cast<std::size_t>(at - header.begin());
  };
  const std::size_t kCase = column("case"), kForm = column("form"), kTx = column("h_tx_m"), kRx = column("h_rx_m"),
                    kClimate = column("climate"), kN0 = column("n0"), kF = column("frequency_mhz"),
                    kPol = column("polarization"), kEps = column("permittivity"), kSigma = column("conductivity"),
                    kMode = column("variability_mode"), kFirst = column("time_or_confidence"),
                    kSecond = column("location_or_reliability"), kSituation = column("situation"),
                    kIntervals = column("intervals"), kStep = column("step_m"), kHeights = column("heights_m"),
                    kCode = column("return_code"), kWarnings = column("warnings"), kLoss = column("loss_db"),
                    kRegion = column("mode"), kDistance = column("distance_km"), kNs = column("ns"),
                    kReference = column("reference_attenuation_db"), kFree = column("free_space_db"),
                    kHe = column("he_tx_m"), kDeltaH = column("delta_h_m"), kTheta = column("theta_tx_rad"),
                    kHorizon = column("d_hzn_tx_m");
  int rows = 0, refused = 0;
  std::vector<int> forms(2, 0), modes(34, 0);
  while (std::getline(in, line)) {
    const std::vector<std::string> f = fieldsOf(line);
    ASSERT_EQ(f.size(), header.size()) << line.substr(0, 40);
    const auto number = [&](std::size_t i) { return std::stod(f[i]); };
    const int id = std::stoi(f[kCase]);
    Parameters p;
    p.climate = std::stoi(f[kClimate]);
    p.refractivity = number(kN0);
    p.polarization = f[kPol] == "1" ? Polarization::Vertical : Polarization::Horizontal;
    p.permittivity = number(kEps);
    p.conductivity = number(kSigma);
    p.variability = std::stoi(f[kMode]);
    if (f[kForm] == "C") {
      p.reliabilityConfidence = std::make_pair(number(kSecond), number(kFirst));
    } else {
      p.time = number(kFirst);
      p.location = number(kSecond);
      p.situation = number(kSituation);
    }
    ++forms[f[kForm] == "C"];
    ++modes[static_cast<std::size_t>(p.variability)];
    const std::size_t intervals = std::stoul(f[kIntervals]);
    std::vector<double> z;
    std::istringstream heights(f[kHeights]);
    for (double h; heights >> h;) z.push_back(h);
    ASSERT_EQ(z.size(), intervals + 1) << "case " << id;
    const Result r = pointToPoint(z.data(), intervals, number(kStep), number(kTx), number(kRx), number(kF), p);
    ++rows;
    if (std::stoi(f[kCode]) >= 1000) {
      ++refused;
      EXPECT_FALSE(r.defined) << "case " << id;
      EXPECT_NE(r.reason, Undefined::None) << "case " << id;
      continue;
    }
    ASSERT_TRUE(r.defined) << "case " << id << ": " << undefinedText(r.reason);
    EXPECT_NEAR(r.loss, number(kLoss), 0.005) << "case " << id;
    EXPECT_NEAR(r.reference, number(kReference), 0.005) << "case " << id;
    EXPECT_NEAR(r.freeSpace, number(kFree), 5e-6) << "case " << id;
    EXPECT_EQ(static_cast<int>(r.mode) + 1, std::stoi(f[kRegion])) << "case " << id;
    EXPECT_EQ(r.warnings, kindsOfFlags(static_cast<unsigned>(std::stoul(f[kWarnings], nullptr, 16))))
        << "case " << id;
    // Ns given directly, as the table prints it, in place of N0 reduced by
    // the profile's height: the same loss (within the model's 250 to 400).
    if (r.ns >= 250) {
      Parameters given = p;
      given.surfaceRefractivity = number(kNs);
      const Result withNs = pointToPoint(z.data(), intervals, number(kStep), number(kTx), number(kRx), number(kF), given);
      EXPECT_NEAR(withNs.loss, number(kLoss), 0.005) << "case " << id << " with Ns";
      EXPECT_EQ(withNs.ns, number(kNs)) << "case " << id << " with Ns";
    }
    // The geometry, printed to 6 decimals; a horizon in sight, from the
    // effective heights, within 1e-6 of its length.
    EXPECT_NEAR(r.distanceKm, number(kDistance), 5e-7) << "case " << id;
    EXPECT_NEAR(r.ns, number(kNs), 5e-6) << "case " << id;
    EXPECT_NEAR(r.deltaH, number(kDeltaH), 1e-5 + 1e-9 * r.deltaH) << "case " << id;
    for (std::size_t j = 0; j < 2; ++j) {
      EXPECT_NEAR(r.effectiveHeight[j], number(kHe + j), 5e-6) << "case " << id;
      EXPECT_NEAR(r.horizonAngle[j] / 1000, number(kTheta + j), 5e-7) << "case " << id;
      EXPECT_NEAR(r.horizonDistance[j] * 1000, number(kHorizon + j), 5e-4 + 1e-6 * number(kHorizon + j))
          << "case " << id;
    }
  }
  // The whole table was read, with each form and each mode in it.
  EXPECT_EQ(rows, 500);
  EXPECT_EQ(refused, 30);
  EXPECT_GT(forms[0], 0);
  EXPECT_GT(forms[1], 0);
  for (int v : {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}) EXPECT_GT(modes[static_cast<std::size_t>(v)], 0) << v;
}

// The command-line examples' 3.635 km path at 3500 MHz, 15 m and 3 m,
// climate 5, N0 301, vertical, ground 15 and 0.005 S/m, accidental mode.
Parameters exampleParameters() {
  Parameters p;
  p.variability = 1;
  return p;
}

TEST(Itm, CommandLineExampleIntermediateValues) {
  // o_p2ptls.txt: time, location and situation 50 %.
  const Profile profile = profilesIn("cmd_example_pfl.txt").at(0);
  const Result r = run(profile, 15, 3, 3500, exampleParameters());
  ASSERT_TRUE(r.defined);
  EXPECT_NEAR(r.loss, 114.5, 0.05);
  EXPECT_NEAR(r.freeSpace, 114.5, 0.05);
  EXPECT_NEAR(r.distanceKm, 3.635, 0.0005);
  EXPECT_NEAR(r.horizonAngle[0], -1.949, 0.0005);
  EXPECT_NEAR(r.horizonAngle[1], -0.856, 0.0005);
  EXPECT_NEAR(r.horizonDistance[0] * 1000, 14868, 0.5);
  EXPECT_NEAR(r.horizonDistance[1] * 1000, 6494, 0.5);
  EXPECT_NEAR(r.effectiveHeight[0], 15.0, 0.05);
  EXPECT_NEAR(r.effectiveHeight[1], 3.0, 0.05);
  EXPECT_NEAR(r.ns, 251.5, 0.05);
  EXPECT_NEAR(r.deltaH, 3.2, 0.05);
  EXPECT_EQ(r.mode, Mode::LineOfSight);
  EXPECT_EQ(r.warnings, 0u);
}

TEST(Itm, CommandLineExampleReliabilityConfidence) {
  // o_p2pcr_tbl.txt: rows of reliability 10, 65, 90 %, columns of
  // confidence 10, 60, 90 %, to 0.1 dB.
  const double reliability[] = {10, 65, 90}, confidence[] = {10, 60, 90};
  const double table[3][3] = {{110.9, 117.2, 129.1}, {110.9, 117.4, 129.2}, {110.9, 117.5, 129.3}};
  const Profile profile = profilesIn("cmd_example_pfl.txt").at(0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Parameters p = exampleParameters();
      p.reliabilityConfidence = std::make_pair(reliability[i], confidence[j]);
      const Result r = run(profile, 15, 3, 3500, p);
      ASSERT_TRUE(r.defined);
      EXPECT_NEAR(r.loss, table[i][j], 0.05) << "reliability " << reliability[i] << ", confidence " << confidence[j];
    }
}

TEST(Itm, ObstacleOneStepBeforeTheReceiver) {
  // fixtures/itm/README.txt: worked from the equations on the whole
  // profile; splat's -olditm report of the pair on the profile less its
  // last sample.  The hump 83 m before the receiver is its horizon, yet the
  // path lies within d_Ls, the reference attenuation's line-of-sight region.
  const Profile whole = profilesIn("obstacle_near_receiver.csv").at(0);
  const Result r = run(whole, 30, 1.5, 900, Parameters{});
  ASSERT_TRUE(r.defined);
  EXPECT_NEAR(r.loss, 151.4826, 0.005);
  EXPECT_EQ(r.mode, Mode::LineOfSight);
  EXPECT_NEAR(r.horizonDistance[0], 7.1778, 0.00005);
  EXPECT_NEAR(r.horizonDistance[1], 0.0835, 0.00005);
  EXPECT_NEAR(r.effectiveHeight[0], 43.27, 0.005);
  EXPECT_NEAR(r.effectiveHeight[1], 1.50, 0.005);
  Profile shorter = whole;
  shorter.intervals -= 1;
  shorter.heights.pop_back();
  EXPECT_NEAR(run(shorter, 30, 1.5, 900, Parameters{}).loss, 108.65, 0.005);
}

// A path in sight whose rough-earth horizons fall short of it: 3000 m
// masts 447 km apart over a sea-level comb of +-A m, the
// ray clearing its crests, the terrain's irregularity shortening each
// horizon below half the path.  None of the Institute's 500 cases takes
// this step.  The effective heights are raised by (d / (d_L1 + d_L2))^2,
// so that the horizons of the raised heights reach the path: their sum at
// least d, and within the little more that their own roughness factor
// gains from the higher heights.  At +-60 m a crest hides the far mast:
// beyond the horizon, no raise.
TEST(Itm, RoughHorizonsShortOfAPathInSightAreRaisedToReachIt) {
  constexpr std::size_t kIntervals = 447;  // of 1 km
  const struct {
    double amplitude;
    bool inSight;
  } cases[] = {{40, true}, {52, true}, {60, false}};
  for (const auto& c : cases) {
    std::vector<double> z(kIntervals + 1, 0.0);
    for (std::size_t i = 1; i < kIntervals; ++i) z[i] = i % 2 ? c.amplitude : -c.amplitude;
    const Result r = pointToPoint(z.data(), kIntervals, 1000, 3000, 3000, 900, Parameters{});
    ASSERT_TRUE(r.defined) << c.amplitude;
    const double reach = r.horizonDistance[0] + r.horizonDistance[1];
    // Rough enough to shorten the horizons.
    EXPECT_GT(r.deltaH, 50.0) << c.amplitude;
    if (c.inSight) {
      EXPECT_EQ(r.mode, Mode::LineOfSight) << c.amplitude;
      EXPECT_GE(reach, r.distanceKm) << c.amplitude;
      EXPECT_LT(reach, r.distanceKm * 1.0001) << c.amplitude;
      EXPECT_GT(r.effectiveHeight[0], 3000.5) << c.amplitude;
    } else {
      // The horizons where the crests stand, 1 km apart.
      EXPECT_NEAR(reach, r.distanceKm, 1e-9) << c.amplitude;
    }
  }
}

TEST(Itm, WorkedFlatPaths) {
  // Flat ground at sea level, defaults otherwise (climate 5, mode 12,
  // medians).  The figures come from fixtures/itm/worked_cases.py, the
  // Algorithm's formulas written out again for a profile of zeros; the
  // horizon figures check by hand: a smooth earth's d_Ls = sqrt(2 h_e /
  // gamma_e) and theta = -sqrt(2 h_e gamma_e), gamma_e = 157e-9 (1 - 0.04665
  // exp(301 / 179.3)) = 1.17697e-7 1/m.
  struct Case {
    std::size_t intervals;
    double spacing, tx, rx, f;
    Mode mode;
    double loss, freeSpace, horizonKm[2], angle[2];
  } const cases[] = {
      // 10 km in sight: d_Ls = 22.573 and 13.033 km, theta = -2.658 and -1.535 mrad.
      {100, 100, 30, 10, 100, Mode::LineOfSight, 110.405835, 92.45, {22.573166, 13.032623}, {-2.658023, -1.534610}},
      // 300 km far beyond the horizon: the last profile points seen, 29 and 13 km.
      {300, 1000, 50, 10, 1000, Mode::Troposcatter, 206.270138, 141.992425, {29, 13}, {-3.431534, -1.534615}},
  };
  for (const Case& c : cases) {
    const std::vector<double> flat(c.intervals + 1, 0.0);
    const Result r = pointToPoint(flat.data(), c.intervals, c.spacing, c.tx, c.rx, c.f, Parameters{});
    ASSERT_TRUE(r.defined);
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_NEAR(r.loss, c.loss, 1e-4);
    EXPECT_NEAR(r.freeSpace, c.freeSpace, 1e-6);
    EXPECT_EQ(r.deltaH, 0.0);
    EXPECT_EQ(r.ns, 301.0);
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(r.horizonDistance[j], c.horizonKm[j], 1e-6);
      EXPECT_NEAR(r.horizonAngle[j], c.angle[j], 1e-6);
    }
    EXPECT_EQ(r.effectiveHeight[0], c.tx);
    EXPECT_EQ(r.effectiveHeight[1], c.rx);
  }
}

TEST(Itm, PathsWithoutValue) {
  const std::vector<double> flat(101, 0.0);
  struct Case {
    std::size_t intervals;
    double spacing, tx, f;
    Parameters parameters;
    Undefined reason;
  };
  Parameters climate8, mode14, time0, time100, n0, ground, ns;
  climate8.climate = 8;
  mode14.variability = 14;
  time0.time = 0;
  time100.location = 100;
  n0.refractivity = 249;
  ground.permittivity = 1;
  ns.surfaceRefractivity = 401;
  const Case cases[] = {
      {1, 100, 10, 100, {}, Undefined::Profile},
      {100, 0, 10, 100, {}, Undefined::Profile},
      {100, 100, 0.4, 100, {}, Undefined::TerminalHeight},
      {100, 100, 3001, 100, {}, Undefined::TerminalHeight},
      {100, 100, 10, 19.9, {}, Undefined::Frequency},
      {100, 100, 10, 20001, {}, Undefined::Frequency},
      {100, 100, 10, 100, climate8, Undefined::Climate},
      {100, 100, 10, 100, mode14, Undefined::Variability},
      {100, 100, 10, 100, time0, Undefined::Percentage},
      {100, 100, 10, 100, time100, Undefined::Percentage},
      {100, 100, 10, 100, n0, Undefined::Refractivity},
      {100, 100, 10, 100, ns, Undefined::Refractivity},
      {100, 100, 10, 100, ground, Undefined::GroundConstants},
  };
  for (const Case& c : cases) {
    const Result r = pointToPoint(flat.data(), c.intervals, c.spacing, c.tx, 10, c.f, c.parameters);
    EXPECT_FALSE(r.defined);
    EXPECT_EQ(r.reason, c.reason) << undefinedText(c.reason);
    EXPECT_STRNE(undefinedText(r.reason), "");
    // A run prepared with parameters that give no value gives none for
    // any path, with their reason.
    if (checkParameters(c.f, c.parameters) != Undefined::None) {
      const PreparedRun prepared = prepareRun(c.f, c.parameters);
      EXPECT_EQ(prepared.reason, c.reason);
      EXPECT_EQ(pointToPoint(flat.data(), 100, 100, 10, 10, prepared).reason, c.reason);
    }
  }
  std::vector<double> hole = flat;
  hole[50] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(pointToPoint(hole.data(), 100, 100, 10, 10, 100, {}).reason, Undefined::Profile);
}

TEST(Itm, WarningsOfTheLimits) {
  const std::vector<double> flat(101, 0.0);
  Parameters extreme;
  extreme.time = 0.01;
  extreme.variability = 1;
  struct Case {
    double spacing, tx, f;
    Parameters parameters;
    unsigned warning;
  } const cases[] = {
      {5, 10, 100, {}, kPathUnderOneKm},            // 500 m
      {100, 10, 30, {}, kFrequencyNearLimits},      // under 40 MHz
      {100, 0.8, 100, {}, kHeightNearLimits},       // under 1 m
      {100, 10, 100, extreme, kExtremeVariability}, // a deviate of 3.7
  };
  for (const Case& c : cases) {
    const Result r = pointToPoint(flat.data(), 100, c.spacing, c.tx, 10, c.f, c.parameters);
    ASSERT_TRUE(r.defined);
    EXPECT_TRUE(r.warnings & c.warning) << warningText(c.warning);
  }
  EXPECT_EQ(pointToPoint(flat.data(), 100, 100, 10, 10, 100, {}).warnings, 0u);

  // The ends of the ranges the Algorithm names: heights from 1 to 1000 m
  // are within, so 1 m and 1000 m give no warning, 0.99 m and 1000.5 m do
  // (10 km over flat ground, the other end at 10 m).
  for (const auto& [tx, warned] : {std::pair{1.0, false}, std::pair{0.99, true}, std::pair{1000.0, false},
                                   std::pair{1000.5, true}}) {
    SCOPED_TRACE(tx);
    const Result r = pointToPoint(flat.data(), 100, 100, tx, 10, 100, {});
    ASSERT_TRUE(r.defined);
    EXPECT_EQ((r.warnings & kHeightNearLimits) != 0, warned);
  }

  // A horizon distance outside 0.1 to 3 times the smooth earth's, sqrt(2
  // h_e / gamma_e), warns.  100 km over flat ground at 0 m (1000 intervals
  // of 100 m), masts of 10 m and 100 m (h_e the same: the foregrounds are
  // flat), a spike of 300 m that is both ends' horizon; gamma_e = 157e-9
  // (1 - 0.04665 exp(301 / 179.3)) = 1.17751e-7 1/m (Ns 301 less 0.01 for
  // the spike's share of the mean height, which moves nothing here), so
  // the smooth horizons are 13.033 km for 10 m and 41.213 km for 100 m:
  // the transmitter's range 1.303 to 39.098 km, the receiver's 4.121 to
  // 123.638 km, which every spike below keeps the receiver's (98.8 to 55
  // km) within.
  const struct {
    double spikeKm;
    bool warned;
  } horizons[] = {{1.2, true}, {2, false}, {38, false}, {45, true}};
  for (const auto& h : horizons) {
    SCOPED_TRACE(h.spikeKm);
    std::vector<double> ground(1001, 0.0);
    ground[static_cast<std::size_t>(std::lround(h.spikeKm * 10))] = 300;
    const Result r = pointToPoint(ground.data(), 1000, 100, 10, 100, 100, {});
    ASSERT_TRUE(r.defined);
    EXPECT_NEAR(r.horizonDistance[0], h.spikeKm, 1e-9);
    EXPECT_NEAR(r.horizonDistance[1], 100 - h.spikeKm, 1e-9);
    EXPECT_EQ(r.effectiveHeight[0], 10);
    EXPECT_EQ(r.effectiveHeight[1], 100);
    EXPECT_EQ((r.warnings & kHorizonDistanceOdd) != 0, h.warned);
  }
  for (unsigned k = 0; k < kWarningKinds; ++k) EXPECT_STRNE(warningText(1u << k), "");
  EXPECT_STREQ(warningText(1u << kWarningKinds), "");
}

TEST(Itm, RandomPathsGiveAFiniteLossOrAReason) {
  // Rough random ground, every length, height and parameter within the
  // model's ranges, run under the sanitizers: a finite loss and finite
  // figures, or no value with its reason; never a NaN.
  std::mt19937 random(17);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  std::vector<double> z;
  for (int trial = 0; trial < 3000; ++trial) {
    const std::size_t intervals = 2 + random() % 600;
    z.assign(intervals + 1, 0.0);
    const double roughness = uniform(0, 800);
    double height = uniform(-400, 4000);
    for (double& h : z) h = height += uniform(-roughness, roughness) * 0.1;
    Parameters p;
    p.permittivity = uniform(1.5, 80);
    p.conductivity = uniform(0.0001, 5);
    p.refractivity = uniform(250, 400);
    p.climate = 1 + static_cast<int>(random() % 7);
    p.polarization = random() % 2 ? Polarization::Vertical : Polarization::Horizontal;
    p.variability = static_cast<int>(random() % 4 + 10 * (random() % 4));
    p.time = uniform(0.01, 99.99);
    p.location = uniform(0.01, 99.99);
    p.situation = uniform(0.01, 99.99);
    const Result r = pointToPoint(z.data(), intervals, uniform(1, 3000), uniform(0.5, 3000), uniform(0.5, 3000),
                                  uniform(20, 20000), p);
    if (!r.defined) {
      EXPECT_NE(r.reason, Undefined::None);
      continue;
    }
    ASSERT_TRUE(std::isfinite(r.loss) && std::isfinite(r.deltaH) && std::isfinite(r.horizonAngle[0]) &&
                std::isfinite(r.horizonAngle[1]) && std::isfinite(r.effectiveHeight[0]) &&
                std::isfinite(r.effectiveHeight[1]))
        << "trial " << trial;
  }
}

TEST(Itm, FourAndTwoLaneWalksGiveTheSameDoubles) {
  // The profile's walks take four doubles an instruction where the
  // processor has AVX2 and two elsewhere, in the same operations and
  // order: every figure of a path bit for bit the same either way, over
  // rolling, rough, stepped and flat ground whose deciles fall in full
  // and in empty buckets, and lengths of every parity.
  if (!liaison::processorHasAvx2()) GTEST_SKIP() << "no AVX2 here: one walk only";
  std::mt19937 random(29);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  std::vector<double> z;
  for (int trial = 0; trial < 2000; ++trial) {
    const std::size_t intervals = 2 + random() % 700;
    const double spacing = uniform(10, 1000);
    z.assign(intervals + 1, 0.0);
    const double a = uniform(0, 300), phase = uniform(0, 6);
    double walk = uniform(-100, 2000);
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double x = static_cast<double>(i) * spacing;
      switch (trial % 4) {
        case 0: z[i] = 200 + a * std::sin(x / 2300 + phase) + 0.2 * a * std::sin(x / 610); break;
        case 1: z[i] = walk += uniform(-20, 20); break;
        case 2: z[i] = (i / 17) % 3 == 0 ? 120.0 : std::round(a); break;
        default: z[i] = random() % 5 == 0 ? std::round(uniform(0, 50)) : 0.0; break;
      }
    }
    Parameters p;
    p.climate = 1 + trial % 7;
    const double f = uniform(20, 20000), tx = uniform(0.5, 300), rx = uniform(0.5, 30);
    allowWideLanes(false);
    const Result two = pointToPoint(z.data(), intervals, spacing, tx, rx, f, p);
    allowWideLanes(true);
    const Result four = pointToPoint(z.data(), intervals, spacing, tx, rx, f, p);
    ASSERT_EQ(two.defined, four.defined) << "trial " << trial;
    EXPECT_EQ(two.loss, four.loss) << "trial " << trial;
    EXPECT_EQ(two.deltaH, four.deltaH) << "trial " << trial;
    EXPECT_EQ(two.ns, four.ns) << "trial " << trial;
    EXPECT_EQ(two.warnings, four.warnings) << "trial " << trial;
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(two.horizonAngle[j], four.horizonAngle[j]) << "trial " << trial;
      EXPECT_EQ(two.horizonDistance[j], four.horizonDistance[j]) << "trial " << trial;
      EXPECT_EQ(two.effectiveHeight[j], four.effectiveHeight[j]) << "trial " << trial;
    }
  }
}

}  // namespace
}  // namespace liaison::itm
