// Sites written back as ANTENNES: read again by the real reader, every
// figure the same bits, on the plane (floats) and in latitude and
// longitude (doubles), with pattern names as typed; names no line can
// hold refused.
#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sites/antennes_text.h"
#include "sites/inputs.h"
#include "pattern_generator.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

std::string write(const ScratchFolder& folder, const std::string& name,
                  const std::string& content) {
  std::ofstream(folder / name, std::ios::binary) << content;
  return folder / name;
}

std::vector<SiteAntenna> read(const std::string& path, SiteFrame* sites) {
  std::ostringstream err;
  std::optional<std::vector<SiteAntenna>> read =
      readAntennas(path, err, PathLossModel::FreeSpace, sites);
  EXPECT_TRUE(read) << err.str();
  return read ? *read : std::vector<SiteAntenna>{};
}

void expectSameBits(const std::vector<SiteAntenna>& first, const std::vector<SiteAntenna>& again) {
  ASSERT_EQ(first.size(), again.size());
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (std::size_t i = 0; i < first.size(); ++i) {
    const Antenna &a = first[i].antenna, &b = again[i].antenna;
    SCOPED_TRACE("site " + std::to_string(i + 1));
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{a.position.x, b.position.x},
                                                                   {a.position.y, b.position.y},
                                                                   {a.position.z, b.position.z},
                                                                   {a.azimuth, b.azimuth},
                                                                   {a.tilt, b.tilt},
                                                                   {a.frequency, b.frequency},
                                                                   {a.power, b.power},
                                                                   {a.loss, b.loss},
                                                                   {a.gain, b.gain}})
      EXPECT_EQ(bits(x), bits(y));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(first[i].source.givenX),
              std::bit_cast<std::uint64_t>(again[i].source.givenX));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(first[i].source.givenY),
              std::bit_cast<std::uint64_t>(again[i].source.givenY));
    EXPECT_EQ(first[i].patternTyped, again[i].patternTyped);
    EXPECT_EQ(first[i].patternFile, again[i].patternFile);
    EXPECT_EQ(first[i].patternNumber, again[i].patternNumber);
  }
}

struct Case {
  const char* what;
  const char* lines;  // the ANTENNES typed
  bool geographic;    // read in latitude and longitude about 45 N, 5.7 E
};

TEST(AntennesText, ReadBackAsTheSameBits) {
  const Case cases[] = {
      {"awkward floats on the plane",
       "0.1 1e-7 0.03 45.18333333 -2 900 20 3 motifs 1\n"
       "-12.345678 -0.000001 1e-3 359.99997 -90 0.1 1e-7 -3 motifs 2\n"
       "3.4028235e38 -3.4028235e38 1.17549435e-38 0 90 3.4028235e38 16777217 1e30 motifs.txt 3\n",
       false},
      {"a decimal comma and a name with a blank and a comma, between ';'",
       "0,1;2,5;0,03;120;-2;900;20;3,5;mes motifs, v2;2\n1,5 0 0,02 0 0 1800 5 1 motifs 3\n",
       false},
      {"latitudes and longitudes in double",
       "45.18333333 5.7 0.03 120 -2 900 20 3 motifs 1\n"
       "45.2333 5.0917 0.0300000001 0.1 -2.5 900 20 3 motifs 2\n"
       "44.99999999999999 5.700000000000001 1e-7 0 0 900 20 3 motifs 3\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    std::ostringstream patterns;
    writePatternFile(patterns, 3, false);
    write(folder, "motifs.txt", patterns.str());
    write(folder, "mes motifs, v2.txt", patterns.str());
    const auto sites = [&]() -> std::optional<SiteFrame> {
      std::string problem;
      if (!c.geographic) return std::nullopt;
      return SiteFrame::create(SiteCoordinates::Geographic, "", GeoPoint{45, 5.7}, problem);
    };
    std::optional<SiteFrame> typedFrame = sites(), againFrame = sites();
    const std::vector<SiteAntenna> first =
        read(write(folder, "typed.txt", c.lines), typedFrame ? &*typedFrame : nullptr);
    std::string problem;
    const std::optional<std::string> text = antennesText(first, c.geographic, problem);
    ASSERT_TRUE(text) << problem;
    expectSameBits(first,
                   read(write(folder, "saved.txt", *text), againFrame ? &*againFrame : nullptr));
  }
}

TEST(AntennesText, NamesNoLineHolds) {
  SiteAntenna site;
  site.patternNumber = 1;
  for (const char* name : {"", "a;b", "deux\nlignes", " blanc devant"}) {
    site.patternTyped = name;
    std::string problem;
    EXPECT_FALSE(antennesText({site}, false, problem)) << name;
    EXPECT_NE(problem.find("impossible a ecrire"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace liaison
