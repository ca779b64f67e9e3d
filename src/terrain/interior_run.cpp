// The heights of a profile's straight runs within the region's interior,
// the loop a map spends most of its profile time in: four points at a
// time where the processor has AVX2, one at a time otherwise, to the same
// bits either way.
#include "terrain/dem.h"

#include "platform/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LIAISON_X86 1
#endif

namespace liaison {

namespace {

#if LIAISON_X86
#define LIAISON_AVX2 __attribute__((target("avx2")))

// A pair of int16 as 32 bits, little-endian: the first is the low half.
LIAISON_AVX2 inline __m256d firstOfPairs(__m128i pairs) {
  return _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
}
LIAISON_AVX2 inline __m256d secondOfPairs(__m128i pairs) {
  return _mm256_cvtepi32_pd(_mm_srai_epi32(pairs, 16));
}
// from + fraction (to - from), as bilinear writes it.
LIAISON_AVX2 inline __m256d along(__m256d from, __m256d to, __m256d fraction) {
  return _mm256_add_pd(from, _mm256_mul_pd(fraction, _mm256_sub_pd(to, from)));
}

// The heights of four points of the run at once, the lanes' indices k.
// Each lane does what groundInsideOf<WholeMetres, true> does to its
// point, in the same order and precision: the position from its whole
// index (so no rounding accumulates), the cell by truncation (the
// interior's positions are non-negative and within a GDAL raster's int
// sizes, so 32 bits hold them and the truncations agree), counted from
// the window's first sample, the two rows of the cell as two pairs
// of int16 gathered as 32 bits each, and the bilinear interpolation as
// bilinear writes it, without a fused multiply-add.
struct FourPoints {
  const int* base;  // the samples, gathered two at a time
  __m256d startColumn, startRow, columnStep, rowStep;
  __m128i rowLength;
  __m128i column0, row0;  // the window's first sample in the DEM
};
LIAISON_AVX2 inline __m256d groundOfFour(const FourPoints& run, __m256d k) {
  const __m256d c = _mm256_add_pd(run.startColumn, _mm256_mul_pd(k, run.columnStep));
  const __m256d r = _mm256_add_pd(run.startRow, _mm256_mul_pd(k, run.rowStep));
  const __m128i i = _mm256_cvttpd_epi32(c);
  const __m128i j = _mm256_cvttpd_epi32(r);
  const __m256d fu = _mm256_sub_pd(c, _mm256_cvtepi32_pd(i));
  const __m256d fv = _mm256_sub_pd(r, _mm256_cvtepi32_pd(j));
  const __m128i at = _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(j, run.row0), run.rowLength),
                                   _mm_sub_epi32(i, run.column0));
  const __m128i upper = _mm_i32gather_epi32(run.base, at, 2);
  const __m128i lower = _mm_i32gather_epi32(run.base, _mm_add_epi32(at, run.rowLength), 2);
  const __m256d top = along(firstOfPairs(upper), secondOfPairs(upper), fu);
  const __m256d bottom = along(firstOfPairs(lower), secondOfPairs(lower), fu);
  return along(top, bottom, fv);
}

// Every point of the runs, four at a time.  A run's last one to three
// points take a last four whose spare lanes repeat the run's last point
// (within the interior, unlike the points past the run's end), not
// stored.  One loop over all the runs, so that the processor overlaps
// each run's start with the points of the one before.
// The window: its samples, its width and its first sample in the DEM.
struct WindowOfSamples {
  const std::int16_t* samples;
  std::int64_t width, column0, row0;
};
LIAISON_AVX2 void fourAtATime(const WindowOfSamples& window, const SamplePosition* ends,
                              std::int64_t runs, std::int64_t run, std::int64_t n,
                              double* heights) {
  FourPoints four{reinterpret_cast<const int*>(window.samples), {}, {}, {}, {},
                  _mm_set1_epi32(static_cast<int>(window.width)),
                  _mm_set1_epi32(static_cast<int>(window.column0)),
                  _mm_set1_epi32(static_cast<int>(window.row0))};
  const __m256d fourMore = _mm256_set1_pd(4);
  for (std::int64_t r = 0; r < runs; ++r) {
    const std::int64_t first = r * run, count = std::min(run, n - first);
    const double span = static_cast<double>(count);
    four.startColumn = _mm256_set1_pd(ends[r].column);
    four.startRow = _mm256_set1_pd(ends[r].row);
    four.columnStep = _mm256_set1_pd((ends[r + 1].column - ends[r].column) / span);
    four.rowStep = _mm256_set1_pd((ends[r + 1].row - ends[r].row) / span);
    double* into = heights + first;
    __m256d k = _mm256_setr_pd(0, 1, 2, 3);
    std::int64_t j = 0;
    for (; j + 4 <= count; j += 4) {
      _mm256_storeu_pd(into + j, groundOfFour(four, k));
      k = _mm256_add_pd(k, fourMore);
    }
    if (j < count) {
      const __m256d lastIndex = _mm256_set1_pd(static_cast<double>(count - 1));
      const __m256d h = groundOfFour(four, _mm256_min_pd(k, lastIndex));
      const __m128d low = _mm256_castpd256_pd128(h);
      // One to three lanes stored, each by itself.
      if (count - j >= 2)
        _mm_storeu_pd(into + j, low);
      else
        _mm_store_sd(into + j, low);
      if (count - j == 3) _mm_store_sd(into + j + 2, _mm256_extractf128_pd(h, 1));
    }
  }
}

#endif

}  // namespace

bool TerrainRegion::vectorRunLoopAvailable() {
#if LIAISON_X86
  return processorHasAvx2();
#else
  return false;
#endif
}

void TerrainRegion::interiorRuns(const SamplePosition* ends, std::int64_t runs, std::int64_t run,
                                 std::int64_t n, double* heights, RunLoop loop) const {
#if LIAISON_X86
  if (loop == RunLoop::Fastest && processorHasAvx2()) {
    fourAtATime({wholeMetres_.data(), width_, column0_, row0_}, ends, runs, run, n, heights);
    return;
  }
#endif
  for (std::int64_t r = 0; r < runs; ++r) {
    const std::int64_t first = r * run, count = std::min(run, n - first);
    const double span = static_cast<double>(count);
    const double stepColumn = (ends[r + 1].column - ends[r].column) / span;
    const double stepRow = (ends[r + 1].row - ends[r].row) / span;
    double k = 0;  // j, exact in a double
    for (std::int64_t j = 0; j < count; ++j, k += 1)
      heights[first + j] = groundInsideOf<SampleKind::WholeMetres, true>(
          ends[r].column + k * stepColumn, ends[r].row + k * stepRow);
  }
}

}  // namespace liaison
