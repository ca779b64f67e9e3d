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
    EXPECT_EQ(first[i].off, again[i].off);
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
      {"latitudes and longitudes to 1e-7 degree in double, one switched off",
       "45.1833333 5.7 0.03 120 -2 900 20 3 motifs 1 eteinte\n"
       "45.2333 5.0917 0.0300000001 0.1 -2.5 900 20 3 motifs 2\n"
       "44.9999999 5.7000001 1e-7 0 0 900 20 3 motifs 3\n",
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
    const std::optional<std::string> text = antennesText(
        first, c.geographic ? SiteCoordinates::Geographic : SiteCoordinates::Frame, nullptr, problem);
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
    EXPECT_FALSE(antennesText({site}, SiteCoordinates::Frame, nullptr, problem)) << name;
    EXPECT_NE(problem.find("impossible a ecrire"), std::string::npos) << name;
  }
}

// Positions moved on the planner come as long doubles: written to 1e-7
// degree, 1 cm of a CRS, or the float of frame km.
TEST(AntennesText, PositionsToTheirPrecision) {
  const struct {
    SiteCoordinates coordinates;
    double given;
    const char* written;
  } cases[] = {
      {SiteCoordinates::Geographic, 45.123456789012344, "45.1234568"},
      {SiteCoordinates::Geographic, 44.99999999999999, "45"},
      {SiteCoordinates::Geographic, -0.00000004, "0"},
      {SiteCoordinates::Crs, 860123.2549999, "860123.25"},
      {SiteCoordinates::Crs, 6457000.000001, "6457000"},
      // A CRS of degrees (EPSG:4258) keeps a degree's decimals.
      {SiteCoordinates::Crs, 45.123456789012344, "45.1234568"},
      {SiteCoordinates::Frame, 0.30000001192092896, "0.3"},
      {SiteCoordinates::Frame, -12.3456789, "-12.345679"},
  };
  for (const auto& c : cases) {
    SiteAntenna site;
    site.patternTyped = "motifs";
    site.patternNumber = 1;
    site.source.givenX = site.source.givenY = c.given;
    std::string problem;
    const std::optional<std::string> text = antennesText({site}, c.coordinates, nullptr, problem);
    ASSERT_TRUE(text) << problem;
    const std::string line = text->substr(text->find('\n') + 1);
    const std::string position = std::string(c.written) + " " + c.written + " ";
    EXPECT_EQ(line.substr(0, position.size()), position) << c.given;
  }
}

// The original's comments kept: the leading block, which holds the
// heading in its place, each site's with it (the sites by their numbers),
// the last ones at the end; a site added has none; the heading written
// where the file had none.
TEST(AntennesText, CommentsKept) {
  ScratchFolder folder;
  std::ostringstream patterns;
  writePatternFile(patterns, 3, false);
  write(folder, "motifs.txt", patterns.str());
  const struct {
    const char* what;
    const char* original;
    std::size_t kept;  // the original's first sites sent back
    bool added;        // then one more
    const char* written;
  } cases[] = {
      {"a heading of its own, the last site dropped",
       "# Deux sites\r\n# x y z azimut tilt frequence puissance perte fichier numero\n"
       "1 2 0.03 0 0 900 20 3 motifs 1\n\n# le second\n3 4 0.03 0 0 900 20 3 motifs 2 eteinte\n"
       "# fin\n",
       1, false,
       "# Deux sites\n# x y z azimut tilt frequence puissance perte fichier numero\n"
       "1 2 0.03 0 0 900 20 3 motifs 1\n# fin\n"},
      {"no heading, both sites kept, the second switched off",
       "# Deux sites\n1 2 0.03 0 0 900 20 3 motifs 1\n# le second\n"
       "3 4 0.03 0 0 900 20 3 motifs 2 eteinte\n",
       2, true,
       "# x y z azimut tilt frequence puissance perte fichier numero\n# Deux sites\n"
       "1 2 0.03 0 0 900 20 3 motifs 1\n# le second\n3 4 0.03 0 0 900 20 3 motifs 2 eteinte\n"
       "5 6 0.02 0 0 900 20 3 motifs 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = write(folder, "sites.txt", c.original);
    std::vector<SiteAntenna> sites = read(original, nullptr);
    sites.resize(c.kept);
    if (c.added)
      sites.push_back(read(write(folder, "added.txt", "5 6 0.02 0 0 900 20 3 motifs 3\n"), nullptr)[0]);
    const std::optional<AntennesComments> comments = antennesComments(original);
    ASSERT_TRUE(comments);
    std::string problem;
    const std::optional<std::string> text =
        antennesText(sites, SiteCoordinates::Frame, &*comments, problem);
    ASSERT_TRUE(text) << problem;
    EXPECT_EQ(*text, c.written);
  }
}

}  // namespace
}  // namespace liaison
