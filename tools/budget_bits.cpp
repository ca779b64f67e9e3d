// budget_bits [PAIRS] [SEED]: the link budget of generated antenna-mobile
// pairs, each of its five floats as its 8 hexadecimal digits, a line a
// pair.  The pairs depend only on the seed (32-bit arithmetic on the
// Mersenne twister's words), so the same program built for two systems
// shows whether their mathematical libraries give the same floats.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "generated_values.h"
#include "link/link_budget.h"

namespace {

float uniform(std::mt19937& random, float low, float high) {
  return static_cast<float>(liaison::generatedValue(random, low, high));
}

std::uint32_t bits(float f) { return liaison::bitsOf<std::uint32_t>(f); }

}  // namespace

int main(int argc, char** argv) {
  const long pairs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  std::mt19937 random(argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1u);
  liaison::Antenna antenna;
  for (int i = 0; i < 360; ++i) {
    antenna.horizontalPattern[static_cast<std::size_t>(i)].attenuation = static_cast<float>(i) / 8;
    antenna.verticalPattern[static_cast<std::size_t>(i)].attenuation = static_cast<float>(i) / 4;
  }
  for (long n = 0; n < pairs; ++n) {
    antenna.set(liaison::Vector3(uniform(random, -5, 5), uniform(random, -5, 5),
                                 uniform(random, 0, 0.1f)),
                uniform(random, 0.1f, 80), uniform(random, 50, 3000), uniform(random, 0, 360),
                uniform(random, -90, 90), uniform(random, 0, 6));
    antenna.gain = uniform(random, 0, 20);
    liaison::Mobile mobile;
    mobile.set(liaison::Vector3(uniform(random, -20, 20), uniform(random, -20, 20),
                                uniform(random, 0, 0.05f)),
               uniform(random, 0, 3), uniform(random, 0, 3));
    const liaison::LinkBudget b = liaison::linkBudget(antenna, mobile);
    std::printf("%08lx %08lx %08lx %08lx %08lx\n", static_cast<unsigned long>(bits(b.horizontal)),
                static_cast<unsigned long>(bits(b.vertical)),
                static_cast<unsigned long>(bits(b.distance)),
                static_cast<unsigned long>(bits(b.propagation)),
                static_cast<unsigned long>(bits(b.power)));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
