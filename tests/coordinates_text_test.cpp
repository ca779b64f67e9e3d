// The coordinates of --mobile and --origine, read as typed.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "sites/coordinates_text.h"

namespace liaison {
namespace {

TEST(CoordinatesText, MobileAndOriginFields) {
  const struct {
    const char* text;
    bool mobile;     // read as --mobile (three fields), else as --origine (two)
    bool accepted;
    double a, b, c;  // the fields read
  } cases[] = {
      {"1.5,-2,0.0015", true, true, 1.5, -2, 0.0015},
      {"-3e1,+4,1E-3", true, true, -30, 4, 0.001},
      {"45.2333,5.0917", false, true, 45.2333, 5.0917, 0},
      {"95,5", false, true, 95, 5, 0},  // out of range: Frame::centredOn says so
      {"1,2", true, false, 0, 0, 0},     // a field short
      {"1,2,3,4", true, false, 0, 0, 0}, // a field over
      {"45,5,", false, false, 0, 0, 0},  // an empty last field
      {",45,5", false, false, 0, 0, 0},
      {"1,,3", true, false, 0, 0, 0},
      {"1;2;3", true, false, 0, 0, 0},
      {"1,5,2,5", false, false, 0, 0, 0},  // decimal commas split fields: four of them
      {"1e400,0,0", true, false, 0, 0, 0}, // past double's range
      {"nan,0", false, false, 0, 0, 0},
      {"", false, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.mobile) {
      const std::optional<TypedMobile> m = readMobileOption(c.text);
      ASSERT_EQ(m.has_value(), c.accepted);
      if (!m) continue;
      EXPECT_EQ(m->x, c.a);
      EXPECT_EQ(m->y, c.b);
      EXPECT_EQ(m->z, c.c);
    } else {
      const std::optional<GeoPoint> o = readOriginOption(c.text);
      ASSERT_EQ(o.has_value(), c.accepted);
      if (!o) continue;
      EXPECT_EQ(o->latitude, c.a);
      EXPECT_EQ(o->longitude, c.b);
    }
  }
}

}  // namespace
}  // namespace liaison
