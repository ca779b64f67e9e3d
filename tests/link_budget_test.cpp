#include "link/link_budget.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "indexed_tables.h"

namespace liaison {
namespace {

std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The result names the entry that was read.
Antenna indexedAntenna(float azimuth, float tilt) {
  Antenna antenna;
  fillIndexedTables(antenna);
  antenna.set(Vector3(0, 0, 0), 10, 100, azimuth, tilt, 0);
  return antenna;
}

Mobile mobileAt(float x, float y, float z) {
  Mobile mobile;
  mobile.set(Vector3(x, y, z), 0, 0);
  return mobile;
}

TEST(Geometry, RightAngleStoresTwoFloatStepsAbove90) {
  // 180 / 3.141592 exceeds 180 / pi by 2.08e-7 relative: 1.87e-5 at 90,
  // 2.45 float steps of 7.6e-6, stored as two.
  const float expected = std::nextafter(std::nextafter(90.0f, 100.0f), 100.0f);
  EXPECT_EQ(bits(Vector3(0, 1, 0).horizontalAngle()), bits(expected));
  EXPECT_EQ(bits(Vector3(0, 0, 1).verticalAngle()), bits(expected));
}

TEST(Geometry, HorizontalAngleEnds) {
  // A tiny negative y with a positive x: -1.4e-45 degrees, plus 360.
  EXPECT_EQ(Vector3(1, -1e-30f, 0).horizontalAngle(), 360.0f);
  // -0 is not negative: the angle stays near -180.
  const float minusZero = Vector3(-1, -0.0f, 0).horizontalAngle();
  EXPECT_LT(minusZero, -180.0f);
  EXPECT_GT(minusZero, -180.001f);
  EXPECT_NEAR(Vector3(-1, -1, 0).horizontalAngle(), 225.0f, 1e-3);
}

TEST(Geometry, VerticalAngleFoldsTheBackOntoTheTable) {
  EXPECT_EQ(Vector3(0, 1, 0).verticalAngle(), 0.0f);
  EXPECT_NEAR(Vector3(0, -1, 0).verticalAngle(), 180.0f, 1e-4);
  EXPECT_NEAR(Vector3(0, 1, -1).verticalAngle(), 315.0f, 1e-3);
  EXPECT_NEAR(Vector3(0, -1, 1).verticalAngle(), 135.0f, 1e-3);
  EXPECT_TRUE(std::isnan(Vector3(0, 0, 0).verticalAngle()));
  EXPECT_EQ(Vector3(3, 4, 12).norm(), 13.0f);
}

TEST(Lookup, EntriesRead) {
  struct Case {
    float azimuth, tilt, x, y, z;
    float horizontal, vertical;  // entry numbers, vertical ones offset by 1000
  } const cases[] = {
      {0, 0, 1, 0, 0, 90, 1000},      // +x is 90 degrees clockwise from +y
      {0, 0, -1, 0, 0, 270, 1000},
      {0, 0, 0, -1, 0, 180, 1180},    // behind: elevation 0 folds to 180
      {0, 0, 0, 1, 0, 0, 1000},       // the angle stores as 360, folds to 0
      {90, 0, 1, 0, 0, 0, 1000},
      {0, 5, 0, 1, 0, 0, 1355},       // tilted 5 up, a level mobile is 5 below
      {0, 0, 0, 1, -0.1f, 0, 1354},   // 5.71 degrees below the horizon
      {0, 0, -1, -0.0f, 0, 270, 1000},// the -180 end of the horizontal angle
      {359, 0, 0, 1, 0, 1, 1000},
      {120, -2, 1.5f, -0.8f, -0.03f, 358, 1183},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "azimuth " << c.azimuth << " tilt " << c.tilt
                                    << " mobile " << c.x << ' ' << c.y << ' ' << c.z);
    const Antenna antenna = indexedAntenna(c.azimuth, c.tilt);
    const Mobile mobile = mobileAt(c.x, c.y, c.z);
    EXPECT_EQ(horizontalAttenuation(antenna, mobile), c.horizontal);
    EXPECT_EQ(verticalAttenuation(antenna, mobile), c.vertical);
  }
}

TEST(Lookup, RoundsHalfUpInDouble) {
  // A level mobile in front has elevation 0, so the lookup angle is
  // exactly -tilt, folded into [0, 360).
  struct Case {
    float tilt;
    float entry;
  } const cases[] = {
      {-0.49999997f, 1000},  // float addition would round 0.99999997 up to 1
      {-0.5f, 1001},         // half up
      {0.5f, 1000},          // 359.5 rounds to 360: entry 0, the same direction
      {0.50001f, 1000},      // 359.49999 stores as 359.5
      {0.51f, 1359},
      {90, 1270},
      {-90, 1090},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tilt " << c.tilt);
    EXPECT_EQ(verticalAttenuation(indexedAntenna(0, c.tilt), mobileAt(0, 1, 0)), c.entry);
  }
}

TEST(Lookup, UndefinedAnglesReadNoTable) {
  const float inf = std::numeric_limits<float>::infinity();
  const Antenna antenna = indexedAntenna(0, 0);
  EXPECT_TRUE(std::isnan(verticalAttenuation(antenna, mobileAt(0, 0, 0))));
  EXPECT_TRUE(std::isnan(verticalAttenuation(antenna, mobileAt(0, inf, inf))));
  // inf - inf: the offset itself is NaN.
  Antenna far = antenna;
  far.position = Vector3(inf, 0, 0);
  EXPECT_TRUE(std::isnan(horizontalAttenuation(far, mobileAt(inf, 1, 0))));
  EXPECT_TRUE(std::isnan(verticalAttenuation(far, mobileAt(inf, 1, 0))));
  // An azimuth outside the prompt's range puts the angle outside the table.
  EXPECT_TRUE(std::isnan(horizontalAttenuation(indexedAntenna(1e9f, 0), mobileAt(1, 0, 0))));
}

TEST(FreeSpaceLoss, KnownFigures) {
  EXPECT_EQ(bits(freeSpaceLoss(100, 10)), bits(92.4f));
  EXPECT_EQ(bits(freeSpaceLoss(1000, 1)), bits(92.4f));
  EXPECT_EQ(freeSpaceLoss(100, 0), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(freeSpaceLoss(-1, 1)));
}

TEST(ReceivedPower, TenWattsTenKilometres) {
  Antenna antenna;  // zero patterns, gain and losses
  antenna.set(Vector3(0, 0, 0), 10, 100, 0, 0, 0);
  const Mobile mobile = mobileAt(10, 0, 0);
  std::ostringstream out;
  // 40 dBm less 92.4f: -52.40000153, a float exactly.
  EXPECT_EQ(bits(receivedPower(antenna, mobile, out)), bits(-52.4f));
  EXPECT_EQ(out.str(),
            "\n\n---- Resultats intermediaires ----\n"
            "\nAffaiblissement horizontal = 0.00 dB"
            "\nAffaiblissement vertical = 0.00 dB"
            "\nDistance entre antenne et mobile = 10.00 km"
            "\nAffaiblissement en espace libre = 92.40 dB");
}

TEST(ReceivedPower, EvaluatedLeftToRightFromStoredTerms) {
  // Uniform tables, so that any entry gives the attenuations; the mobile 5
  // km away, (3, 4, 0).  The expected figures were worked in double with
  // Python, each stored result rounded to float: L = 105.46424865722656,
  // T = 132.76425170898438, P = -75.79395294189453 for the first case.
  // Summing P in float, or leaving T unrounded, gives -75.7939453125; the
  // second case differs the other way (-68.04395294189453).
  struct Case {
    float horizontal, vertical, frequency, power, gain, loss, mobileGain, mobileLoss;
    float freeSpace, received;
  } const cases[] = {
      {12.46f, 14.84f, 900, 20, 15.52f, 1.25f, 0.16f, 0.47f, 105.46424865722656f,
       -75.79395294189453f},
      {3.64f, 17.35f, 450, 5, 15.24f, 0.36f, 1.85f, 1.33f, 99.44364929199219f, -68.0439453125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.received);
    Antenna antenna;
    for (PatternEntry& entry : antenna.horizontalPattern) entry.attenuation = c.horizontal;
    for (PatternEntry& entry : antenna.verticalPattern) entry.attenuation = c.vertical;
    antenna.set(Vector3(0, 0, 0), c.power, c.frequency, 0, 0, c.loss);
    antenna.gain = c.gain;
    Mobile mobile;
    mobile.set(Vector3(3, 4, 0), c.mobileGain, c.mobileLoss);
    EXPECT_EQ(bits(freeSpaceLoss(c.frequency, 5)), bits(c.freeSpace));
    std::ostringstream out;
    EXPECT_EQ(bits(receivedPower(antenna, mobile, out)), bits(c.received));
  }
}

TEST(ReceivedPower, UndefinedFiguresAreNotPrintedAsNumbers) {
  struct Case {
    const char* what;
    float power, frequency, mobileX;
    bool vertical, freeSpace;  // shown as figures
  } const cases[] = {
      {"mobile on the antenna", 10, 100, 0, false, false},
      {"frequency 0", 10, 0, 1, true, false},
      {"negative frequency", 10, -5, 1, true, false},
      {"power 0", 0, 100, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Antenna antenna;
    antenna.set(Vector3(0, 0, 0), c.power, c.frequency, 0, 0, 0);
    std::ostringstream out;
    EXPECT_FALSE(std::isfinite(receivedPower(antenna, mobileAt(c.mobileX, 0, 0), out)));
    const std::string text = out.str();
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nAffaiblissement vertical = indefini") == std::string::npos, c.vertical);
    EXPECT_EQ(text.find("\nAffaiblissement en espace libre = indefini") == std::string::npos,
              c.freeSpace);
  }
}

}  // namespace
}  // namespace liaison
