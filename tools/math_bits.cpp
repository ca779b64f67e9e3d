// math_bits [COUNT]: atan2, asin and log10 of generated arguments, each
// double as its 16 hexadecimal digits, a line an argument set.  Built for
// two systems, it shows where their mathematical libraries differ
// (bench/math_library.py compares them).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "generated_values.h"

namespace {

std::uint64_t bits(double d) { return liaison::bitsOf<std::uint64_t>(d); }

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300000;
  std::mt19937 random(5);
  auto uniform = [&](double low, double high) {
    return liaison::generatedValue(random, low, high);
  };
  for (long i = 0; i < count; ++i) {
    const double y = uniform(-20, 20), x = uniform(-20, 20);
    const double sine = uniform(-1, 1), value = uniform(0.001, 3000);
    std::printf("%016llx %016llx %016llx\n", static_cast<unsigned long long>(bits(std::atan2(y, x))),
                static_cast<unsigned long long>(bits(std::asin(sine))),
                static_cast<unsigned long long>(bits(std::log10(value))));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
