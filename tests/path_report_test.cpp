// A path's report computed in memory against what couverture profil, the
// real program, prints and writes for the same path over the ridge of the
// terrain fixtures.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coverage/ground_link.h"
#include "coverage/path_report.h"
#include "outputs/profil_csv.h"
#include "outputs/profil_figures.h"
#include "outputs/profil_pfl.h"
#include "outputs/profil_svg.h"
#include "scratch_folder.h"
#include "sites/ground_options.h"
#include "sites/inputs.h"

namespace liaison {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> fields(const std::string& line, char separator) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) out.push_back(field);
  return out;
}

// The ridge runs north-south through 5.5 E, 400 m high, the ground 100 m
// at 5.4 E and 5.6 E (about 7.8 km either side along 45.5 N).  Masts of
// 30 m are hidden by it (the ray some 115 m high over the ridge); masts
// of 310 m clear it, the ray 410 m over 400 m and a bulge of about 3.6 m
// (d1 = d2 = 7.8 km: 7800^2 / (2 4/3 6371000) = 3.58 m), none at k = 1 either
// (4.8 m).
struct PathCase {
  const char* name;
  const char* antennaLine;  // frame km, with --origine 45.5,5.5
  double x, y, z;           // the mobile, km
  const char* k;            // --k, or nothing
  bool seen;
};
const PathCase kCases[] = {
    {"hidden", "-7.8 0 0.03 90 0 900 20 3 exemple 1\n", 7.8, 0.5, 0.0015, nullptr, false},
    {"clear", "-7.8 0 0.31 90 0 900 20 3 exemple 1\n", 7.8, 0, 0.31, nullptr, true},
    {"clear_k1", "-7.8 0 0.31 90 0 1800 20 3 exemple 1\n", 7.8, 0, 0.31, "1", true},
};

std::optional<PathReport> reportInMemory(const PathCase& c, const std::string& antennas,
                                         const std::string& ridge, std::optional<Ground>& ground) {
  TerrainOptions terrain;
  terrain.dems = {ridge};
  terrain.origin = GeoPoint{45.5, 5.5};
  if (c.k) terrain.k = std::stod(c.k);
  std::string problem;
  std::optional<SiteFrame> sites = siteFrame(terrain, problem);
  EXPECT_TRUE(sites) << problem;
  std::ostringstream err;
  const auto read = readAntennas(antennas, err, PathLossModel::FreeSpace, &*sites);
  EXPECT_TRUE(read) << err.str();
  PathRequest request;
  request.site = read->front();
  request.mobile.set(Vector3(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)), 0, 0);
  const std::vector<NamedPoint> named{
      {"l'antenne", {request.site.antenna.position.x, request.site.antenna.position.y}, nullptr},
      {"le mobile", {request.mobile.position.x, request.mobile.position.y}, nullptr}};
  ground = loadGround(terrain, *sites->frame(), boxOf(named), named, err);
  EXPECT_TRUE(ground) << err.str();
  request.ground = &*ground;
  PathFailure failure;
  return pathReport(request, failure);
}

TEST(PathReport, IsWhatProfilPrintsAndWrites) {
  ScratchFolder dir;
  std::filesystem::copy_file(std::string(LIAISON_SOURCE_DIR) + "/data/exemple.txt", dir / "exemple.txt");
  const std::string ridge = std::string(LIAISON_TERRAIN_FIXTURES) + "/ridge";
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string antennas = dir / (std::string(c.name) + ".txt");
    std::ofstream(antennas) << c.antennaLine;
    std::ostringstream mobile;
    mobile << c.x << ',' << c.y << ',' << c.z;
    const std::string command = std::string("'") + LIAISON_COUVERTURE + "' profil '" + antennas +
                                "' --origine 45.5,5.5 --mobile " + mobile.str() + " --terrain '" + ridge +
                                "'" + (c.k ? std::string(" --k ") + c.k : "") + " -o '" + dir / "p.svg" +
                                "' --csv '" + dir / "p.csv" + "' --pfl '" + dir / "p.pfl" + "' > '" +
                                dir / "out.txt" + "' 2> '" + dir / "err.txt" + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << slurp(dir / "err.txt");
    std::optional<Ground> ground;
    const std::optional<PathReport> report = reportInMemory(c, antennas, ridge, ground);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->lineOfSight, c.seen);
    EXPECT_EQ(report->antennaGroundM, 100);

    // The figures on stdout, each the report's.
    std::map<std::string, std::string> printed;
    std::istringstream out(slurp(dir / "out.txt"));
    for (std::string line; std::getline(out, line);) {
      const std::size_t space = line.find(' ');
      printed[line.substr(0, space)] = line.substr(space + 1);
    }
    EXPECT_EQ(std::stof(printed.at("sol_antenne_m")), static_cast<float>(report->antennaGroundM));
    EXPECT_EQ(std::stof(printed.at("sol_mobile_m")), static_cast<float>(report->mobileGroundM));
    EXPECT_EQ(std::stof(printed.at("decalage_vertical_km")), report->offsetKm);
    EXPECT_EQ(printed.at("visibilite"), report->lineOfSight ? "oui" : "non");
    // The rest at "%.2f": within half a hundredth.
    const std::pair<const char*, double> rounded[] = {
        {"distance_km", report->freeSpace.distance},
        {"distance_sol_km", report->lengthM / 1000},
        {"espace_libre_dB", report->freeSpace.propagation},
        {"deygout_dB", report->edges.lossDb},
        {"puissance_dBm", report->freeSpace.power},
        {"puissance_deygout_dBm", report->deygoutPowerDbm}};
    for (const auto& [name, value] : rounded) EXPECT_NEAR(std::stod(printed.at(name)), value, 0.005) << name;
    EXPECT_EQ(printed.at("fresnel"), clearanceText(report->fresnel));

    // The table's rows and the PFL's heights, each the report's float.
    std::istringstream csv(slurp(dir / "p.csv"));
    std::string line;
    std::getline(csv, line);
    std::size_t row = 0;
    for (; std::getline(csv, line); ++row) {
      ASSERT_LT(row, report->points.size());
      const ProfilePoint& p = report->points[row];
      const std::vector<std::string> f = fields(line, ',');
      ASSERT_EQ(f.size(), 5u) << line;
      const double want[] = {p.distanceM / 1000, p.groundM, p.bulgeM, p.rayM, p.fresnelM};
      for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(std::stof(f[i]), static_cast<float>(want[i])) << line;
    }
    EXPECT_EQ(row, report->points.size());
    const std::vector<std::string> pfl = fields(slurp(dir / "p.pfl"), ',');
    ASSERT_EQ(pfl.size(), report->points.size() + 2);
    EXPECT_EQ(std::stoll(pfl[0]), report->intervals);
    EXPECT_EQ(std::stof(pfl[1]), static_cast<float>(report->spacingM));
    for (std::size_t i = 0; i < report->points.size(); ++i)
      EXPECT_EQ(std::stof(pfl[i + 2]), static_cast<float>(report->points[i].groundM)) << i;

    // Written in memory, the same bytes as the files.
    EXPECT_EQ(profileFigures(*report), slurp(dir / "out.txt"));
    EXPECT_EQ(profileCsv(*report), slurp(dir / "p.csv"));
    EXPECT_EQ(profilePfl(*report), slurp(dir / "p.pfl"));
    EXPECT_EQ(profileSvg(*report, "antenne 1"), slurp(dir / "p.svg"));
  }
}

}  // namespace
}  // namespace liaison
