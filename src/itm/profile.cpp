// The profile's part of the point-to-point mode: horizons, the terrain
// irregularity delta h and the effective heights from a least-squares fit
// [Alg. §3, the point-to-point preparation].  Each pass is one walk
// of the profile, so that a path costs O(intervals).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <atomic>
#include <immintrin.h>
#define LIAISON_ITM_WIDE 1
#endif

#include "itm/path.h"
#include "platform/processor.h"

namespace liaison::itm {

namespace {

// Two doubles handled by one instruction where the machine has them
// (GCC's and Clang's vector extension), and their truncations.
using Pair = double __attribute__((vector_size(16)));
using Indices = int __attribute__((vector_size(8)));

// Whether the walks take four doubles an instruction: where the
// processor has AVX2, unless a test asks for the two-lane walks.
#if defined(LIAISON_ITM_WIDE)
std::atomic<bool> wideAllowed{true};
bool wideLanes() { return processorHasAvx2() && wideAllowed.load(std::memory_order_relaxed); }
#else
bool wideLanes() { return false; }
#endif

// Each lane's h < m ? h : m and h > m ? h : m, NaN and signed zeros
// alike: one instruction where the machine has it, where the vector
// extension's conditional would compare and blend.
#if defined(__SSE2__)
Pair smaller(Pair h, Pair m) { return _mm_min_pd(h, m); }
Pair larger(Pair h, Pair m) { return _mm_max_pd(h, m); }
#else
Pair smaller(Pair h, Pair m) { return h < m ? h : m; }
Pair larger(Pair h, Pair m) { return h > m ? h : m; }
#endif
// Bit j set where x[j] < y[j] (clear for NaN).
unsigned lanesBelow(Pair x, Pair y) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(x, y)));
#else
  return (x[0] < y[0] ? 1u : 0u) | (x[1] < y[1] ? 2u : 0u);
#endif
}

// Fortran's DIM: x - y when positive, else 0.
double positivePart(double x, double y) { return x > y ? x - y : 0.0; }

// Horizon angles and distances of both ends over the profile seen on an
// earth of curvature gamma_e [Alg. §3, the horizons]: the highest
// elevation angle of a terrain point from each antenna top, and the
// distance to it.  A profile
// without an obstacle leaves both distances at d; the receiver's horizon
// is only sought once the transmitter's is inside the path.
//
// The test of a point against the ray of angle theta from an end,
// z - (gamma_e s / 2 + theta) s - z_end > 0, is written with the earth's
// bulge over the chord, e = z + gamma_e sa sb / 2, shared by both ends:
// e - z_end > (theta + gamma_e d / 2) s.  The bulge is a quadratic in
// the point's index, walked by its constant second difference, and each
// ray's height at the point by its constant step, so that a point costs
// additions and comparisons only; a division comes with each new
// horizon.  The distances from the ends are summed step by step, as the
// Algorithm sums them: delta h's and the fits' stretches start at whole
// intervals cut from a tenth of them, which a different rounding would
// move by one.
// One end's horizon so far: the distance to it, the slope of its ray
// over the chord and that ray's height and step at the current point.
struct Horizon {
  double distance, slope, ray, step;
  // A point of height e above the ray, at s from the end of height
  // zEnd: the new horizon.
  void raise(double e, double zEnd, double s, double xi) {
    distance = s;
    slope = (e - zEnd) / s;
    ray = e;
    step = slope * xi;
  }
};

// The walk along the profile: each point's distances from both ends,
// one a lane of a pair (the receiver's steps by -xi: x - y and x + (-y)
// round alike), and the bulge gamma_e sa sb / 2 at sa = i xi, whose step
// from i to i + 1 is g (n - 2 i - 1) with g = gamma_e xi^2 / 2.
struct Walk {
  Pair s, sStep;
  double bulge, bulgeStep, g;
  void advance() {
    s += sStep;
    bulge += bulgeStep;
    bulgeStep -= 2 * g;
  }
};

// The transmitter's horizon up to its first obstacle, the point the
// walk stops at (intervals when there is none): the receiver's horizon
// is not sought before it, a loop of its own without the test of each
// point against the receiver's ray.
[[gnu::always_inline]] inline std::size_t firstObstacle(const double* z, std::size_t intervals, double xi,
                                                        double za, Walk& w, Horizon& a) {
  std::size_t i = 1;
  #pragma GCC unroll 4
  for (; i < intervals; ++i) {
    w.advance();
    a.ray += a.step;
    const double e = z[i] + w.bulge;
    if (e > a.ray) {
      a.raise(e, za, w.s[0], xi);
      break;
    }
  }
  return i;
}

// Both ends' horizons from the transmitter's first obstacle at i on, the
// first point the receiver's horizon is sought over.
[[gnu::always_inline]] inline void bothHorizons(const double* z, std::size_t i, std::size_t intervals, double xi,
                                                double za, double zb, Walk& w, Horizon& a, Horizon& b) {
  b.ray = zb + b.slope * w.s[1];
  b.step = b.slope * xi;
  const double first = z[i] + w.bulge;
  if (first > b.ray) b.raise(first, zb, w.s[1], xi);
  // From here each end is a lane of a pair: its distance, ray, ray's
  // step, horizon slope and distance.  A point costs one addition of
  // each pair and one comparison with both rays; a new horizon of
  // either end is raised in its lane by the same few instructions, the
  // other lane kept.  The receiver's ray steps by its negative, as its
  // distance does: -(m xi) and m (-xi) round alike.
  const Pair ends = {za, zb};
  Pair ray = {a.ray, b.ray}, rayStep = {a.step, -b.step};
  Pair slope = {a.slope, b.slope}, distance = {a.distance, b.distance};
  #pragma GCC unroll 4
  for (++i; i < intervals; ++i) {
    w.advance();
    ray += rayStep;
    const double e = z[i] + w.bulge;
    const Pair point = {e, e};
    const auto above = ray < point;
    if (lanesBelow(ray, point) == 0) [[likely]]
      continue;
    const Pair raised = (point - ends) / w.s;
    slope = above ? raised : slope;
    distance = above ? w.s : distance;
    ray = above ? point : ray;
    rayStep = above ? raised * w.sStep : rayStep;
  }
  a.slope = slope[0];
  b.slope = slope[1];
  a.distance = distance[0];
  b.distance = distance[1];
}

[[gnu::always_inline]] inline void horizons(const double* z, std::size_t intervals, double xi, Path& p) {
  const double d = p.distance;
  const double za = z[0] + p.height[0];
  const double zb = z[intervals] + p.height[1];
  const double halfCurvature = 0.5 * p.curvature;
  // Each end's ray at first points at the other's antenna: the chord.
  const double chordA = (zb - za) / d, chordB = (za - zb) / d;
  Horizon a{d, chordA, za, chordA * xi};
  Horizon b{d, chordB, 0, 0};
  const double g = halfCurvature * xi * xi;
  Walk w{{0, d}, {xi, -xi}, 0, g * (static_cast<double>(intervals) - 1), g};
  const std::size_t i = firstObstacle(z, intervals, xi, za, w, a);
  if (i < intervals) bothHorizons(z, i, intervals, xi, za, zb, w, a, b);
  const double bulgeOfPath = halfCurvature * d;
  p.horizonAngle[0] = a.slope - bulgeOfPath;
  p.horizonAngle[1] = b.slope - bulgeOfPath;
  p.horizonDistance[0] = a.distance;
  p.horizonDistance[1] = b.distance;
}

// The least-squares straight line through the profile between the
// distances x1 and x2 (m), as its heights at the two ends of the whole
// path: trapezoidal weights on the sampled interval.  The first moment
// comes from the running sums: with C_m the sum of the first m + 1 of
// the heights x_m, the sum of m x_m over m < M is M S - (C_0 + ... + C_{M-1}).
struct Line {
  double start, end;
};
[[gnu::always_inline]] inline Line fitLine(const double* z, std::size_t intervals, double xi, double x1, double x2) {
  const double n = static_cast<double>(intervals);
  double xa = std::trunc(positivePart(x1 / xi, 0.0));
  double xb = n - std::trunc(positivePart(n, x2 / xi));
  if (xb <= xa) {
    xa = positivePart(xa, 1.0);
    xb = n - positivePart(n, xb + 1.0);
  }
  const std::size_t ja = static_cast<std::size_t>(xa);
  const std::size_t jb = static_cast<std::size_t>(xb);
  const double span = xb - xa;
  if (span <= 0) return {z[ja], z[ja]};  // a stretch without an interval: no slope to fit
  // Two heights at a time, one a lane of a pair, as in resample:
  // lane 0 holds m = 2 p, lane 1 m = 2 p + 1; an odd one out is the last.
  const std::size_t pairs = (jb - ja + 1) / 2;
  Pair sums = {0, 0}, cumulated = {0, 0};
  #pragma GCC unroll 4
  for (std::size_t q = 0; q < pairs; ++q) {
    Pair h;
    std::memcpy(&h, &z[ja + 2 * q], sizeof h);
    sums += h;
    cumulated += sums;
  }
  const double count = static_cast<double>(pairs);
  double sum = sums[0] + sums[1];
  double weighted = 2 * (count * sum - (cumulated[0] + cumulated[1])) + sums[1];
  if (ja + 2 * pairs == jb) {
    sum += z[jb];
    weighted += span * z[jb];
  }
  // The moment about the middle, x = m - span / 2, the ends weighing a
  // half.
  const double half = 0.5 * span;
  const double moment = weighted - half * sum - 0.5 * half * (z[jb] - z[ja]);
  const double mean = (sum - 0.5 * (z[ja] + z[jb])) / span;
  const double slope = moment * 12.0 / ((span * span + 2.0) * span);
  const double centre = xb - half;
  return {mean - slope * centre, mean + slope * (n - centre)};
}

// The rank-th largest and the rank-th smallest of v[0..n), n at most
// 245, from a histogram whose buckets are ordered as the values are (a
// subtraction, a product by a positive factor and a truncation keep
// their order): each value's bucket, and the counts of the buckets.  The
// counts are walked from each end until they hold rank values, and the
// rank-th is selected among the few of the last bucket, found by
// comparing sixteen buckets an instruction.  Cheaper than two
// selections over all of them, and than keeping the ranks sorted on the
// way, which a smooth profile's runs of rising residuals make slow.
// Four tables of counts, one for every fourth value, so that neighbours,
// often in the same bucket, put no chain of dependent additions through
// memory.
constexpr int kBuckets = 64;
constexpr std::size_t kMostValues = 245;
using Bytes = unsigned char __attribute__((vector_size(16)));
constexpr unsigned char kNoBucket = 255;  // past the last value: matches no bucket
struct Histogram {
  // Each value's bucket, then kNoBucket as far as the last group of
  // sixteen reads.
  std::array<unsigned char, kMostValues + 16> bucket;
  // At most 245 in all: a byte holds each count, and their sums.
  alignas(16) std::array<std::array<unsigned char, kBuckets>, 4> counts;
};
struct Deciles {
  double high, low;
};

// The counts of the buckets of v[0..n): those from `counted` on, which
// have their bucket but are not counted yet, counted first; then the four
// tables summed, sixteen buckets an instruction.
[[gnu::always_inline]] inline std::array<unsigned char, kBuckets> bucketCounts(std::size_t n, std::size_t counted,
                                                                              Histogram& h) {
  for (std::size_t j = counted; j + 4 <= n; j += 4) {
    // The four buckets read at once, before the counts are written.
    std::uint32_t four;
    std::memcpy(&four, &h.bucket[j], sizeof four);
    ++h.counts[0][four & 0xff];
    ++h.counts[1][(four >> 8) & 0xff];
    ++h.counts[2][(four >> 16) & 0xff];
    ++h.counts[3][four >> 24];
  }
  for (std::size_t j = counted + ((n - counted) & ~std::size_t{3}); j < n; ++j) ++h.counts[0][h.bucket[j]];
  std::array<unsigned char, kBuckets> count;
  for (std::size_t b = 0; b < kBuckets; b += 16) {
    Bytes sum, part;
    std::memcpy(&sum, &h.counts[0][b], sizeof sum);
    for (std::size_t lane = 1; lane < 4; ++lane) {
      std::memcpy(&part, &h.counts[lane][b], sizeof part);
      sum += part;
    }
    std::memcpy(&count[b], &sum, sizeof sum);
  }
  return count;
}

// The bucket of the rank-th value from the bucket `from` on in steps of
// `step`, and how many values come before it: there are at least rank
// values, so that the walk ends inside the buckets.
struct Cut {
  int bucket, before;
};
[[gnu::always_inline]] inline Cut cutAt(const std::array<unsigned char, kBuckets>& count, int rank, int from,
                                        int step) {
  Cut c{from, 0};
  while (c.before + count[static_cast<std::size_t>(c.bucket)] < rank) {
    c.before += count[static_cast<std::size_t>(c.bucket)];
    c.bucket += step;
  }
  return c;
}

// Bit k set where the value j + k is in the bucket, for sixteen values.
[[gnu::always_inline]] inline unsigned bucketMask(const Histogram& h, std::size_t j, int bucket) {
  Bytes sixteen;
  std::memcpy(&sixteen, &h.bucket[j], sizeof sixteen);
  unsigned mask;
#if defined(__SSE2__)
  mask = static_cast<unsigned>(_mm_movemask_epi8(sixteen == static_cast<unsigned char>(bucket)));
#else
  mask = 0;
  for (unsigned k = 0; k < 16; ++k) mask |= (sixteen[k] == bucket ? 1u : 0u) << k;
#endif
  return mask;
}

// The values from `counted` on have their bucket but are not counted yet.
[[gnu::always_inline]] inline Deciles orderStatistics(const double* v, std::size_t n, std::size_t counted, Histogram& h,
                                                      int rank) {
  const std::array<unsigned char, kBuckets> count = bucketCounts(n, counted, h);
  std::memset(&h.bucket[n], kNoBucket, 16);
  const Cut above = cutAt(count, rank, kBuckets - 1, -1), below = cutAt(count, rank, 0, 1);
  // The values of each cut's bucket, sixteen buckets compared at a time.
  std::array<double, kMostValues> highs, lows;  // each read is written first
  std::size_t nHigh = 0, nLow = 0;
  for (std::size_t j = 0; j < n; j += 16) {
    for (unsigned m = bucketMask(h, j, above.bucket); m != 0; m &= m - 1)
      highs[nHigh++] = v[j + static_cast<unsigned>(std::countr_zero(m))];
    for (unsigned m = bucketMask(h, j, below.bucket); m != 0; m &= m - 1)
      lows[nLow++] = v[j + static_cast<unsigned>(std::countr_zero(m))];
  }
  // Every value of an earlier bucket is beyond those of the cut's.
  const auto high = highs.begin() + (rank - 1 - above.before);
  std::nth_element(highs.begin(), high, highs.begin() + static_cast<long>(nHigh),
                   [](double a, double b) { return a > b; });
  const auto low = lows.begin() + (rank - 1 - below.before);
  std::nth_element(lows.begin(), low, lows.begin() + static_cast<long>(nLow));
  return {*high, *low};
}

// The buckets of two scaled residuals, into[0] and into[1]: each
// truncated, then held to 0 ... kBuckets - 1 by saturation, so that a
// value below 0 (the line's rounding) takes the lowest and one at or
// past kBuckets the highest.
void storeBuckets(Pair scaled, unsigned char* into) {
#if defined(__SSE2__)
  const __m128i whole = _mm_cvttpd_epi32(scaled);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(whole, whole), _mm_setzero_si128());
  // The low two bytes, in memory order on this little-endian machine.
  const auto two = static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_min_epu8(bytes, _mm_set1_epi8(kBuckets - 1))));
  std::memcpy(into, &two, sizeof two);
#else
  for (int k = 0; k < 2; ++k) {
    const double x = scaled[k];
    into[k] = !(x >= 0)        ? static_cast<unsigned char>(0)
              : x >= kBuckets ? static_cast<unsigned char>(kBuckets - 1)
                              : static_cast<unsigned char>(x);
  }
#endif
}

// The resampling's and the histogram's walks, four points an
// instruction where the processor has AVX2 and two elsewhere.  Each
// lane's operations and their order are those of the two-lane walk (no
// fused multiply-add, and the pairs' sums taken one half after the
// other), so that either gives the same doubles; each does whole fours
// and returns the pairs it did, the two-lane walk doing the rest.
#if defined(LIAISON_ITM_WIDE)

__attribute__((target("avx2"))) int resampleFours(const double* z, double* s, int pairs, Pair lastStart,
                                                  Pair twoSteps, Pair& position, Pair& sum, Pair& cumulated) {
  const __m256d last = _mm256_set1_pd(lastStart[0]);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  __m128d p = position, total = sum, running = cumulated;
  int m = 0;
  for (; m + 2 <= pairs; m += 2) {
    const __m128d next = _mm_add_pd(p, twoSteps);
    const __m256d at = _mm256_insertf128_pd(_mm256_castpd128_pd256(p), next, 1);
    p = _mm_add_pd(next, twoSteps);
    const __m128i whole = _mm256_cvttpd_epi32(_mm256_min_pd(at, last));
    const __m256d fraction = _mm256_sub_pd(at, _mm256_cvtepi32_pd(whole));
    // The masked form, every lane on: the plain one leaves its source
    // undefined, which GCC 12 warns of.
    const __m256d lower = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), z, whole, all, 8);
    const __m256d upper = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), z + 1, whole, all, 8);
    const __m256d height = _mm256_add_pd(lower, _mm256_mul_pd(_mm256_sub_pd(upper, lower), fraction));
    _mm256_storeu_pd(s + 2 * m, height);
    total = _mm_add_pd(total, _mm256_castpd256_pd128(height));
    running = _mm_add_pd(running, total);
    total = _mm_add_pd(total, _mm256_extractf128_pd(height, 1));
    running = _mm_add_pd(running, total);
  }
  position = p;
  sum = total;
  cumulated = running;
  return m;
}

__attribute__((target("avx2"))) int bucketFours(double* s, int pairs, Pair twoSlopes, double scale, Pair& lineLo,
                                                Histogram& h) {
  const __m256d scales = _mm256_set1_pd(scale);
  const __m128i top = _mm_set1_epi8(kBuckets - 1);
  __m128d line = lineLo;
  int m = 0;
  for (; m + 2 <= pairs; m += 2) {
    const std::size_t j = static_cast<std::size_t>(2 * m);
    const __m128d next = _mm_add_pd(line, twoSlopes);
    const __m256d lines = _mm256_insertf128_pd(_mm256_castpd128_pd256(line), next, 1);
    line = _mm_add_pd(next, twoSlopes);
    const __m256d residual = _mm256_sub_pd(_mm256_loadu_pd(s + j), lines);
    _mm256_storeu_pd(s + j, residual);
    const __m128i whole = _mm256_cvttpd_epi32(_mm256_mul_pd(residual, scales));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(whole, whole), _mm_setzero_si128());
    const __m128i held = _mm_min_epu8(bytes, top);
    const int four = _mm_cvtsi128_si32(held);
    std::memcpy(&h.bucket[j], &four, sizeof four);
    // Counted here, from the register, rather than read back later.
    ++h.counts[0][static_cast<unsigned>(_mm_extract_epi8(held, 0))];
    ++h.counts[1][static_cast<unsigned>(_mm_extract_epi8(held, 1))];
    ++h.counts[2][static_cast<unsigned>(_mm_extract_epi8(held, 2))];
    ++h.counts[3][static_cast<unsigned>(_mm_extract_epi8(held, 3))];
  }
  lineLo = line;
  return m;
}
#else
int resampleFours(const double*, double*, int, Pair, Pair, Pair&, Pair&, Pair&) { return 0; }
int bucketFours(double*, int, Pair, double, Pair&, Histogram&) { return 0; }
#endif

// delta h [Alg. §3]: the interdecile range of the heights, relative to
// their least-squares line, between the distances x1 and x2, from up to
// 245 points interpolated evenly; scaled to the asymptotic value of a
// long path by 1 - 0.8 exp(-d/50 km).  Its steps follow.

// The profile's n points from xa on (in intervals) at `step` intervals
// apart, into s[0..n) [Alg. §3, the points interpolated evenly]: each
// between the heights of the interval that holds it.  The conversion
// truncates the position, which is not negative, to the interval's start
// (an int: the profile's length is bounded by kMostIntervals), and the
// last interval takes a position rounded past the path's end.  Two points
// at a time, one a lane of a pair: the sums of the least-squares line
// through them are kept on the way, each lane's sum and the sum of its
// running sums, from which the first moment follows as in fitLine.  n is
// odd: the last point comes alone.
struct Resampled {
  Pair sum, cumulated;
  double last;  // the last point's height
};
[[gnu::always_inline]] inline Resampled resample(const double* z, std::size_t intervals, double xa, double step,
                                                 int n, std::array<double, kMostValues>& s) {
  const long lastInterval = static_cast<long>(intervals) - 1;
  const int pairs = (n - 1) / 2;
  Pair position = {xa, xa + step};
  const Pair twoSteps = {2 * step, 2 * step};
  Pair sum = {0, 0}, cumulated = {0, 0};
  const Pair lastStart = {static_cast<double>(lastInterval), static_cast<double>(lastInterval)};
  const int done = wideLanes() ? resampleFours(z, s.data(), pairs, lastStart, twoSteps, position, sum, cumulated) : 0;
  #pragma GCC unroll 4
  for (int m = done; m < pairs; ++m) {
    const Indices whole = __builtin_convertvector(smaller(position, lastStart), Indices);
    const std::size_t k0 = static_cast<unsigned>(whole[0]), k1 = static_cast<unsigned>(whole[1]);
    const Pair fraction = position - __builtin_convertvector(whole, Pair);
    const Pair lower = {z[k0], z[k1]};
    const Pair upper = {z[k0 + 1], z[k1 + 1]};
    const Pair height = lower + (upper - lower) * fraction;
    std::memcpy(&s[static_cast<std::size_t>(2 * m)], &height, sizeof height);
    sum += height;
    cumulated += sum;
    position += twoSteps;
  }
  const long kLast = std::min(static_cast<long>(position[0]), lastInterval);
  const double lastHeight = z[kLast] + (z[kLast + 1] - z[kLast]) * (position[0] - static_cast<double>(kLast));
  s[static_cast<std::size_t>(n - 1)] = lastHeight;
  return {sum, cumulated, lastHeight};
}

// The least-squares line through the n points [Alg. §3, the line fitted
// to them], as its value at the first point and its slope from one point
// to the next.
struct Fit {
  double base, slope;
};
[[gnu::always_inline]] inline Fit fitResampled(const Resampled& r, int n, double first) {
  const int pairs = (n - 1) / 2;
  const double steps = n - 1;
  // The sum of j h_j: lane 0 holds j = 2 m, lane 1 j = 2 m + 1, and the
  // sum of m x_m over m < M is M S - C.
  const double total = r.sum[0] + r.sum[1] + r.last;
  const double weighted = 2 * (pairs * (r.sum[0] + r.sum[1]) - (r.cumulated[0] + r.cumulated[1])) + r.sum[1] +
                          static_cast<double>(n - 1) * r.last;
  // The moment about the middle point, the ends weighing a half: the
  // trapezoids of the fit.
  const double half = 0.5 * steps;
  const double moment = weighted - half * total - 0.5 * half * (r.last - first);
  const double mean = (total - 0.5 * (first + r.last)) / steps;
  const double slope = moment * 12.0 / ((steps * steps + 2.0) * steps);
  return {mean - slope * half, slope};
}

// The points less the line, in s[0..n), each with its bucket of the
// histogram [Alg. §3, the residuals, whose deciles follow], and in
// `counted` how many of them, from the first, are counted in it already;
// false for heights on their line.  The array and the flag, rather than
// a pointer and an optional, leave the walks as few instructions as
// they take in one function.  The histogram's range holds them all: the
// profile's heights less the line's, known before the walk, so that one
// walk gives residuals and buckets.  The line's value at a point is
// accumulated as it is subtracted, so the range is widened by a margin
// for its rounding.
[[gnu::always_inline]] inline bool residualBuckets(std::array<double, kMostValues>& s, int n, Fit line, double lowest,
                                                                         double highest, Histogram& histogram, std::size_t& counted) {
  const double steps = n - 1;
  const double base = line.base, slope = line.slope;
  const double baseEnd = base + slope * steps;
  const double margin = 1e-9 * (std::abs(base) + std::abs(baseEnd) + highest - lowest);
  const double lo = lowest - std::max(base, baseEnd) - margin;
  const double hi = highest - std::min(base, baseEnd) + margin;
  // A spread too small for its reciprocal: the heights are on their line.
  if (!(hi - lo > 1e-300)) return false;
  const double scale = kBuckets / (hi - lo);
  for (auto& counts : histogram.counts) counts.fill(0);
  // The residuals are kept less lo, from 0 to hi - lo: the same
  // differences, and each bucket a single product away: 0 to kBuckets
  // but for the rounding of the line, which the margin keeps above -1, so
  // that the truncation gives 0; the bucket is held to the histogram
  // besides, whatever the rounding (storeBuckets).  Two at a time, as the
  // points were taken.
  const int pairs = (n - 1) / 2;
  const Pair scales = {scale, scale};
  const Pair twoSlopes = {2 * slope, 2 * slope};
  Pair lineLo = {base + lo, base + lo + slope};
  const int bucketed = wideLanes() ? bucketFours(s.data(), pairs, twoSlopes, scale, lineLo, histogram) : 0;
  #pragma GCC unroll 4
  for (int m = bucketed; m < pairs; ++m) {
    const std::size_t j = static_cast<std::size_t>(2 * m);
    Pair residual;
    std::memcpy(&residual, &s[j], sizeof residual);
    residual -= lineLo;
    std::memcpy(&s[j], &residual, sizeof residual);
    lineLo += twoSlopes;
    storeBuckets(residual * scales, &histogram.bucket[j]);
  }
  const std::size_t jLast = static_cast<std::size_t>(n - 1);
  s[jLast] -= lineLo[0];
  unsigned char lastTwo[2];
  storeBuckets(Pair{s[jLast] * scale, 0}, lastTwo);
  histogram.bucket[jLast] = lastTwo[0];
  counted = 2 * static_cast<std::size_t>(bucketed);
  return true;
}

// delta h itself, from those steps.  lowest and highest bound the whole
// profile's heights, and so the interpolated ones.
[[gnu::always_inline]] inline double irregularity(const double* z, std::size_t intervals, double xi, double x1,
                                                  double x2, double lowest, double highest) {
  const double xa = x1 / xi;
  const double xb = x2 / xi;
  if (xb - xa < 2) return 0;
  // Clamped before the conversion, which a long profile would overflow.
  const int decile = static_cast<int>(std::clamp(0.1 * (xb - xa + 8), 4.0, 25.0));
  const int n = 10 * decile - 5;
  const double steps = n - 1;
  std::array<double, kMostValues> s;  // each read is written first
  const Resampled resampled = resample(z, intervals, xa, (xb - xa) / steps, n, s);
  const Fit line = fitResampled(resampled, n, s[0]);
  Histogram histogram;
  std::size_t counted;
  if (!residualBuckets(s, n, line, lowest, highest, histogram, counted)) return 0;
  const Deciles deciles = orderStatistics(s.data(), static_cast<std::size_t>(n), counted, histogram, decile);
  return (deciles.high - deciles.low) / (1.0 - 0.8 * std::exp(-(x2 - x1) / 50e3));
}

// The heights z[from..to) in whole fours, as the two-lane walk of
// groundHeights takes them: each pair's half of a four added to the sum
// one after the other; returns where it stopped.
#if defined(LIAISON_ITM_WIDE)
__attribute__((target("avx2"))) std::size_t extremesFours(const double* z, std::size_t from, std::size_t to, Pair& low,
                                                          Pair& high, Pair& sum) {
  __m256d lows = _mm256_insertf128_pd(_mm256_castpd128_pd256(low), low, 1);
  __m256d highs = _mm256_insertf128_pd(_mm256_castpd128_pd256(high), high, 1);
  __m128d total = sum;
  std::size_t i = from;
  for (; i + 4 <= to; i += 4) {
    const __m256d h = _mm256_loadu_pd(z + i);
    total = _mm_add_pd(total, _mm256_castpd256_pd128(h));
    total = _mm_add_pd(total, _mm256_extractf128_pd(h, 1));
    lows = _mm256_min_pd(h, lows);
    highs = _mm256_max_pd(h, highs);
  }
  // The lowest and highest of the lanes: NaN and the sign of zero aside,
  // which the finiteness of the sum and the ground's use leave aside,
  // their order is any.
  low = _mm_min_pd(_mm256_castpd256_pd128(lows), _mm256_extractf128_pd(lows, 1));
  high = _mm_max_pd(_mm256_castpd256_pd128(highs), _mm256_extractf128_pd(highs, 1));
  sum = total;
  return i;
}
#else
std::size_t extremesFours(const double*, std::size_t from, std::size_t, Pair&, Pair&, Pair&) { return from; }
#endif

}  // namespace

void allowWideLanes(bool allowed) {
#if defined(LIAISON_ITM_WIDE)
  wideAllowed.store(allowed, std::memory_order_relaxed);
#else
  static_cast<void>(allowed);
#endif
}

GroundHeights groundHeights(const double* z, std::size_t intervals) {
  // The mean of the middle 80 per cent of the profile: the ends are the
  // sites' own ground, which the climate's refractivity does not see.
  // The ends are summed apart, so that a height that is not finite shows
  // anywhere (in any order: only that sum's finiteness counts); the
  // lowest and highest keep every later sum of heights finite.  Two of
  // each at a time, one a lane of a pair, after whole fours where the
  // processor has AVX2.
  const std::size_t skip = static_cast<std::size_t>(0.1 * static_cast<double>(intervals));
  const std::size_t last = intervals - skip;
  Pair low = {z[0], z[0]}, high = low, ends = {0, 0};
  const bool wide = wideLanes();
  // The heights z[from..to) into the lowest, the highest and `sum`.
  const auto walk = [&](std::size_t from, std::size_t to, Pair& sum) {
    std::size_t i = wide ? extremesFours(z, from, to, low, high, sum) : from;
    #pragma GCC unroll 4
    for (; i + 2 <= to; i += 2) {
      Pair h;
      std::memcpy(&h, &z[i], sizeof h);
      sum += h;
      low = smaller(h, low);
      high = larger(h, high);
    }
    if (i < to) {
      const Pair h = {z[i], low[1]};
      sum[0] += z[i];
      low = smaller(h, low);
      high = larger(Pair{z[i], high[1]}, high);
    }
  };
  walk(0, skip, ends);
  walk(last + 1, intervals + 1, ends);
  Pair middle = {0, 0};
  walk(skip, last + 1, middle);
  const double sum = middle[0] + middle[1];
  const double lowest = std::min(low[0], low[1]);
  const double highest = std::max(high[0], high[1]);
  return {sum / static_cast<double>(last - skip + 1), lowest, highest,
          std::isfinite(sum + ends[0] + ends[1]) && lowest >= -kHighestGround && highest <= kHighestGround};
}

namespace {

[[gnu::always_inline]] inline void geometry(const double* z, std::size_t intervals, double xi,
                                            const GroundHeights& ground, Path& p) {
  horizons(z, intervals, xi, p);
  const double d = p.distance;
  // The stretch of the profile that delta h and the fit look at: from
  // 15 times the antenna height or a tenth of the horizon distance, the
  // smaller, to the same distance from the other end.
  const double x1 = std::min(15.0 * p.height[0], 0.1 * p.horizonDistance[0]);
  const double x2 = d - std::min(15.0 * p.height[1], 0.1 * p.horizonDistance[1]);
  p.deltaH = irregularity(z, intervals, xi, x1, x2, ground.lowest, ground.highest);
  if (p.horizonDistance[0] + p.horizonDistance[1] > 1.5 * d) {
    // Line of sight: the effective heights above the fitted line, and
    // horizons of a smooth earth shortened by the terrain's roughness.
    const Line fit = fitLine(z, intervals, xi, x1, x2);
    p.effective[0] = p.height[0] + positivePart(z[0], fit.start);
    p.effective[1] = p.height[1] + positivePart(z[intervals], fit.end);
    const auto roughHorizon = [&](double he) {
      return std::sqrt(2.0 * he / p.curvature) * std::exp(-0.07 * std::sqrt(p.deltaH / std::max(he, 5.0)));
    };
    for (int j = 0; j < 2; ++j) p.horizonDistance[j] = roughHorizon(p.effective[j]);
    const double sum = p.horizonDistance[0] + p.horizonDistance[1];
    if (sum <= d) {
      // Horizons that fall short of a path in sight: the heights are
      // raised until they reach it.
      const double ratio = (d / sum) * (d / sum);
      for (int j = 0; j < 2; ++j) {
        p.effective[j] *= ratio;
        p.horizonDistance[j] = roughHorizon(p.effective[j]);
      }
    }
    for (int j = 0; j < 2; ++j) {
      const double smooth = std::sqrt(2.0 * p.effective[j] / p.curvature);
      p.horizonAngle[j] = (0.65 * p.deltaH * (smooth / p.horizonDistance[j] - 1.0) - 2.0 * p.effective[j]) / smooth;
    }
  } else {
    // Beyond the horizon: each end's foreground, up to 0.9 of its horizon
    // distance, gives its own line.
    const Line near = fitLine(z, intervals, xi, x1, 0.9 * p.horizonDistance[0]);
    const Line far = fitLine(z, intervals, xi, d - 0.9 * p.horizonDistance[1], x2);
    p.effective[0] = p.height[0] + positivePart(z[0], near.start);
    p.effective[1] = p.height[1] + positivePart(z[intervals], far.end);
  }
}

// The same walks, in the encoding of the processor's AVX2 where it has
// it (three operands an instruction: no copies of registers); the same
// operations in the same order, and so the same doubles.
void geometryNarrow(const double* z, std::size_t intervals, double xi, const GroundHeights& ground, Path& p) {
  geometry(z, intervals, xi, ground, p);
}
#if defined(LIAISON_ITM_WIDE)
__attribute__((target("avx2"))) void geometryWide(const double* z, std::size_t intervals, double xi,
                                                  const GroundHeights& ground, Path& p) {
  geometry(z, intervals, xi, ground, p);
}
#else
void geometryWide(const double* z, std::size_t intervals, double xi, const GroundHeights& ground, Path& p) {
  geometry(z, intervals, xi, ground, p);
}
#endif

}  // namespace

void profileGeometry(const double* z, std::size_t intervals, double xi, const GroundHeights& ground, Path& p) {
  if (wideLanes()) geometryWide(z, intervals, xi, ground, p);
  else geometryNarrow(z, intervals, xi, ground, p);
}

}  // namespace liaison::itm
