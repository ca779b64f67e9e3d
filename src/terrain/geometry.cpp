#include "terrain/geometry.h"

#include <cmath>
#include <limits>

#include "platform/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LIAISON_GEOMETRY_X86 1
#endif

namespace liaison {

namespace {
constexpr double kHertzPerMHz = 1e6;
}

double bulgeM(double d1M, double d2M, double k) {
  return d1M * d2M * (1 / (2 * k * kEarthRadiusM));
}

double verticalOffsetM(double groundAntennaM, double zAntennaM, double groundMobileM,
                       double zMobileM, double distanceM, double k) {
  return (groundMobileM + zMobileM) - (groundAntennaM + zAntennaM) -
         distanceM * distanceM / (2 * k * kEarthRadiusM);
}

double wavelengthM(double frequencyMHz) { return kSpeedOfLight / (frequencyMHz * kHertzPerMHz); }

double fresnelRadiusM(double d1M, double d2M, double wavelength) {
  return std::sqrt(wavelength * d1M * d2M / (d1M + d2M));
}

double rayHeightM(const PathProfile& path, std::int64_t i) {
  const double step = (path.mobileTopM - path.antennaTopM) / static_cast<double>(path.intervals);
  return path.antennaTopM + static_cast<double>(i) * step;
}

namespace {

// The points first..end-1 one at a time.
bool clearOneByOne(const RayMargin& ray, const double* ground, std::int64_t first,
                   std::int64_t end) {
  bool clear = true;
  // Every point of the part, without a branch a point: the part is short
  // (a lattice step) and the test is cheap beside reading the ground.
  double ii = static_cast<double>(first);  // i, exact in a double
  for (std::int64_t i = first; i < end; ++i, ii += 1) clear &= ray.at(ii, ray.product(ii), ground[i]) > 0;
  return clear;
}

#if LIAISON_GEOMETRY_X86
// Four points an instruction, each lane the operations of RayMargin's
// product and at in their order (no fused multiply-add), so the same
// margins to the last bit; the points left past the last four one by
// one.  A map of line of sight tests every point it reads.
__attribute__((target("avx2"))) bool clearFourAtATime(const RayMargin& ray, const double* ground,
                                                      std::int64_t first, std::int64_t end) {
  const RayMargin::Terms t = ray.terms();
  const __m256d top = _mm256_set1_pd(t.antennaTopM), n = _mm256_set1_pd(t.n);
  const __m256d rayStep = _mm256_set1_pd(t.rayStep), bulgeScale = _mm256_set1_pd(t.bulgeScale);
  const __m256d four = _mm256_set1_pd(4), zero = _mm256_setzero_pd();
  const auto start = static_cast<double>(first);
  __m256d ii = _mm256_setr_pd(start, start + 1, start + 2, start + 3);
  int blocked = 0;  // a lane's bit set where a point is not clear
  std::int64_t i = first;
  for (; i + 4 <= end; i += 4, ii = _mm256_add_pd(ii, four)) {
    const __m256d product = _mm256_mul_pd(ii, _mm256_sub_pd(n, ii));
    const __m256d margin = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_add_pd(top, _mm256_mul_pd(ii, rayStep)), _mm256_loadu_pd(ground + i)),
        _mm256_mul_pd(product, bulgeScale));
    // Not above 0, NaN included, as the scalar test's false.
    blocked |= _mm256_movemask_pd(_mm256_cmp_pd(margin, zero, _CMP_NGT_UQ));
  }
  return blocked == 0 && clearOneByOne(ray, ground, i, end);
}
#endif

}  // namespace

bool clearAlong(const RayMargin& ray, const double* ground, std::int64_t first, std::int64_t end) {
#if LIAISON_GEOMETRY_X86
  if (processorHasAvx2()) return clearFourAtATime(ray, ground, first, end);
#endif
  return clearOneByOne(ray, ground, first, end);
}

Clearance clearance(const PathProfile& path, double frequencyMHz) {
  Clearance result;
  result.fresnel = std::numeric_limits<double>::infinity();
  if (path.intervals < 2) return result;
  // The least ratio is found as the least signed square margin
  // |margin| / r1^2, r1^2 = lambda d1 d2 / d, its fractions compared by
  // cross products (the denominators d1 d2 are positive), and its root
  // taken once.
  const double n = static_cast<double>(path.intervals);
  const RayMargin ray(path);
  double leastNumerator = 0, leastDenominator = 1;  // margin |margin| and i (n - i)
  std::int64_t tightest = -1;
  bool clear = true;
  for (std::int64_t i = 1; i < path.intervals; ++i) {
    const double ii = static_cast<double>(i);
    const double product = ray.product(ii);
    const double margin = ray.at(ii, product, path.ground[i]);
    clear &= margin > 0;
    const double numerator = margin * std::abs(margin);
    if (tightest < 0 || numerator * leastDenominator < leastNumerator * product) {
      leastNumerator = numerator;
      leastDenominator = product;
      tightest = i;
    }
  }
  // ratio^2 = margin |margin| d / (lambda d1 d2).
  const double least = leastNumerator / leastDenominator * n /
                       (wavelengthM(frequencyMHz) * path.spacingM);
  result.lineOfSight = clear;
  result.tightest = tightest;
  result.fresnel = least < 0 ? -std::sqrt(-least) : std::sqrt(least);
  return result;
}

}  // namespace liaison
