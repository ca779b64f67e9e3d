// Arbitrary bytes as couverture's ANTENNES or MOBILES file (the first byte
// chooses), in a folder holding the pattern files "p.txt" (two antennas)
// and "vide.txt" (none).  The readers must end, accept only antennas in
// liaison's ranges, and the points of what they accept never show "nan".
// With the first byte's top bit, x and y are latitude and longitude,
// converted into the frame at each line: what is accepted is finite.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sites/inputs.h"
#include "session/points.h"
#include "pattern_generator.h"
#include "platform/raw_file.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  folder = (fs::temp_directory_path() / ("liaison-inputs-fuzz-" + std::to_string(getpid()))).string();
  fs::create_directories(folder);
  std::ofstream patterns(folder + "/p.txt", std::ios::binary);
  liaison::writePatternFile(patterns, 2, false);
  std::ofstream(folder + "/vide.txt", std::ios::binary) << "rien\n";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string path = folder + "/entree.txt";
  std::ofstream(path, std::ios::binary) << text;
  std::ostringstream err;
  static const std::optional<std::vector<liaison::SiteAntenna>> kSite = [] {
    const std::string site = folder + "/site.txt";
    std::ofstream(site) << "0 0 0.03 120 -2 900 20 3 p 2\n0 0 0.03 0 0 1800 5 1 p 1\n";
    std::ostringstream ignored;
    return liaison::readAntennas(site, ignored);
  }();
  std::optional<std::vector<liaison::SiteAntenna>> antennas;
  std::optional<std::vector<liaison::Mobile>> mobiles;
  const auto model = static_cast<liaison::PathLossModel>((data[0] >> 3) % 8);
  std::string problem;
  std::optional<liaison::SiteFrame> sites;
  if (data[0] & 0x80)
    sites = liaison::SiteFrame::create(liaison::SiteCoordinates::Geographic, "", std::nullopt, problem);
  liaison::SiteFrame* converting = sites ? &*sites : nullptr;
  if (data[0] & 1) {
    antennas = liaison::readAntennas(path, err, model, converting);
    if (antennas) {
      for (const liaison::SiteAntenna& site : *antennas)
        check(liaison::validAzimuth(site.antenna.azimuth) && liaison::validTilt(site.antenna.tilt));
      mobiles = std::vector<liaison::Mobile>(1);
    }
  } else {
    // The same bytes as standard input: a regular file read as one.
    std::optional<liaison::RawFile> input = liaison::RawFile::openRegular(path);
    check(input.has_value());
    mobiles = liaison::readMobiles(data[0] & 2 ? "-" : path, {}, *input, err, converting);
    antennas = kSite;
    check(antennas.has_value());
  }
  // A refusal always says why.
  check((antennas && mobiles) || !err.str().empty());
  if (converting && antennas && mobiles) {
    for (const liaison::Mobile& mobile : *mobiles)
      check(std::isfinite(mobile.position.x) && std::isfinite(mobile.position.y));
    for (const liaison::SiteAntenna& site : *antennas)
      check(std::isfinite(site.antenna.position.x) && std::isfinite(site.antenna.position.y));
  }
  if (antennas && mobiles) {
    std::ostringstream out;
    liaison::PointsOptions options;
    options.exact = (data[0] & 4) != 0;
    options.choices.model = model;
    options.choices.backHalf = (data[0] & 0x40) ? liaison::BackHalf::Azimuth : liaison::BackHalf::NegativeY;
    std::ostringstream warnings;
    liaison::writePoints(out, warnings, *antennas, *mobiles, options);
    check(out.str().find("nan") == std::string::npos);
  }
  return 0;
}
