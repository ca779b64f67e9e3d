// coverage_bench DATA_FOLDER: the speed of couverture carte against its
// floor, in one run.
//
// The floor is the mathematical library's calls that each cell needs for
// each antenna (the arc tangent of the horizontal angle, the square root
// and the arc sine of the vertical one, the square root of the distance
// and the logarithm of the free-space loss), made for the same cells.  A
// whole map of 2000 x 2000 cells of a three-sector site, SVG written, is
// timed on one thread against it, then on 1 to all the cores, whose
// outputs must be the same bytes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "session/map_session.h"
#include "coverage/grid.h"
#include "sites/inputs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;
constexpr std::uint32_t kSide = 2000;

double seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

volatile double sink;

double floorRun(const std::vector<liaison::SiteAntenna>& antennas, const liaison::Grid& grid) {
  const Clock::time_point start = Clock::now();
  double total = 0;
  for (std::uint32_t row = 0; row < grid.height; ++row) {
    const double y = grid.y(row);
    for (std::uint32_t i = 0; i < grid.width; ++i) {
      for (const liaison::SiteAntenna& site : antennas) {
        const liaison::Vector3& p = site.antenna.position;
        const double dx = static_cast<float>(grid.x[i] - double{p.x});
        const double dy = static_cast<float>(y - double{p.y});
        const double dz = static_cast<float>(0.0 - double{p.z});
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        total += std::atan2(dy, dx);
        total += std::asin(dz / length);
        total += std::log10(double{static_cast<float>(length)});
      }
    }
  }
  sink = total;
  return seconds(start);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: coverage_bench DATA_FOLDER\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("liaison-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string site = (folder / "site.txt").string();
  const std::string patterns = (fs::absolute(argv[1]) / "exemple").string();
  std::ofstream(site) << "0 0 0.03 0 -2 900 20 3 " << patterns << " 1\n"
                      << "0 0 0.03 120 -2 900 20 3 " << patterns << " 1\n"
                      << "0 0 0.03 240 -2 900 20 3 " << patterns << " 1\n";
  const auto antennas = liaison::readAntennas(site, std::cerr);
  if (!antennas) return 1;
  liaison::MapOptions options;
  options.zone = liaison::Zone{-10, 10, -10, 10};
  options.step = 20.0 / kSide;
  options.svg = (folder / "carte.svg").string();
  std::string reason;
  const auto grid = liaison::makeGrid(*options.zone, *options.step, reason);

  double floor = 1e30, one = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    floor = std::min(floor, floorRun(*antennas, *grid));
    std::ostringstream summary;
    const Clock::time_point start = Clock::now();
    if (liaison::drawMap(site, options, summary, std::cerr) != 0) return 1;
    one = std::min(one, seconds(start));
  }
  std::cout << "carte of " << kSide << " x " << kSide << " cells, 3 antennas, best of " << kRuns
            << " runs\n"
            << "  floor (mathematical library calls, one thread): " << floor << " s\n"
            << "  whole map, SVG written, one thread:              " << one << " s\n"
            << "  ratio: " << one / floor << " (at most 2 expected)\n";

  const std::string reference = slurp(options.svg);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  bool same = true;
  for (unsigned threads = 2; threads <= std::min(cores, 16u); threads *= 2) {
    options.threads = threads;
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
      std::ostringstream summary;
      const Clock::time_point start = Clock::now();
      if (liaison::drawMap(site, options, summary, std::cerr) != 0) return 1;
      best = std::min(best, seconds(start));
    }
    const bool identical = slurp(options.svg) == reference;
    same = same && identical;
    std::cout << "  " << threads << " threads: " << best << " s, " << one / best
              << " times faster (" << 0.7 * threads << " at least expected), output "
              << (identical ? "identical" : "DIFFERENT") << "\n";
  }
  fs::remove_all(folder);
  return same && one <= 2 * floor ? 0 : 1;
}
