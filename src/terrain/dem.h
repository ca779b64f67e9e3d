// The elevation model: one or more rasters (SRTM .hgt tiles, GeoTIFF,
// ASCII grids, in any CRS GDAL knows, files or folders of them) as one
// mosaic; and the samples of a region of the frame, read once into
// memory, with the ground height at any frame point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terrain/band_heights.h"
#include "terrain/frame.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace liaison {

// A box of the frame, km.
struct FrameBox {
  double xMin = 0;
  double xMax = 0;
  double yMin = 0;
  double yMax = 0;
};

// The samples a region may hold in memory: 128 MiB either way, 2^26
// samples of int16 for a DEM of whole metres (SRTM, most national grids),
// 2^25 of float otherwise, so that a map of 10^8 cells stays under 256 MiB.
inline constexpr std::int64_t kMostRegionSamples = std::int64_t{1} << 26;
inline constexpr std::int64_t kMostFloatRegionSamples = kMostRegionSamples / 2;

// The void of a region held as int16: SRTM's own void, below any ground
// (kLowestGroundM), which every void of the band becomes.
inline constexpr std::int16_t kRegionVoid = -32768;

// The frame's step between the points whose DEM position PROJ works
// exactly; positions between them are interpolated, since PROJ for every
// point of every profile would cost far more than the profile itself.
// Measured over the frame's whole range at 45 N: 1 km keeps a point's
// position within 2.1 cm of PROJ's, and a profile's (linear along runs of
// a step) within 3.9 cm (tests/terrain_test.cpp bounds both at 5 cm).
// The nodes lie on the frame's own lattice, at whole steps from its
// origin, so that a point's position, worked from the four nodes around
// it alone, is the same whatever box a region covers.
inline constexpr double kLatticeStepKm = 1;

class Dem {
 public:
  // Every path a raster file or a folder whose rasters are tiles; all of
  // one CRS, and of one scale, offset and unit of heights (metres or
  // feet).  Nothing, with a message naming the file, otherwise.
  static std::optional<Dem> open(const std::vector<std::string>& paths, std::string& problem);
  Dem(Dem&&) noexcept;
  Dem& operator=(Dem&&) noexcept;
  ~Dem();

  // The index of the first of the frame points outside the DEM's extent
  // (between the centres of its outer samples), or points.size() when
  // every one lies within: one PROJ transformation for them all, since
  // each costs milliseconds to create.
  std::size_t firstOutside(const Frame& frame, const std::vector<FramePoint>& points) const;
  // For each of the frame points, whether it lies outside that extent,
  // with the same one transformation (toDem's when given: transformFrom's
  // of the same frame, made once for many calls).
  std::vector<bool> outsideEach(const Frame& frame, const std::vector<FramePoint>& points,
                                const CrsTransform* toDem = nullptr) const;

  // The transformation from the frame to the DEM's CRS, that outsideEach
  // and TerrainRegion::load make on each call; for one thread at a time.
  std::optional<CrsTransform> transformFrom(const Frame& frame, std::string& problem) const {
    return CrsTransform::between(frame.crs(), crs_, problem);
  }

  // The box of the frame that holds the DEM's extent (between the centres
  // of its outer samples), from points along its edges; nothing when PROJ
  // places none of them.
  std::optional<FrameBox> extentIn(const Frame& frame) const;

  // The name for messages: the path given, or the paths joined.
  const std::string& name() const { return name_; }
  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }

 private:
  friend class TerrainRegion;
  Dem() = default;
  void* dataset_ = nullptr;  // the in-memory VRT of every tile
  std::string name_;
  std::string crs_;          // WKT
  double toPixel_[6] = {};   // the inverse geotransform: CRS to pixel
  double toCrs_[6] = {};     // the geotransform
  std::int64_t width_ = 0;
  std::int64_t height_ = 0;
  BandHeights heights_;      // how the mosaic's values stand for heights
};

// A position in a DEM's grid of samples: column and row, 0 at the first
// sample's centre of the whole DEM (not of a region's window, so that no
// arithmetic on it depends on where a region's window starts).
struct SamplePosition {
  double column = 0;
  double row = 0;
};

class TerrainRegion {
 public:
  // The DEM's samples that the box needs, read once.  Nothing, with a
  // message, when a corner or an edge of the box lies outside the DEM
  // (naming the corner), when the box needs more than kMostRegionSamples,
  // or when GDAL cannot read them.
  // With samplesFrom, a region of the same DEM (loadWhole's, say), the
  // samples are copied from it rather than read: the same region, bit for
  // bit, as one read from the DEM; nothing, with a message, when the
  // window the box needs is not all within that region's.  With toDem
  // (dem.transformFrom(frame)), the region uses it rather than making its
  // own, and shares it: the region is then for toDem's one thread.
  static std::optional<TerrainRegion> load(const Dem& dem, const Frame& frame, FrameBox box,
                                           std::string& problem,
                                           const TerrainRegion* samplesFrom = nullptr,
                                           std::shared_ptr<const CrsTransform> toDem = nullptr);
  // Every sample of the DEM, for load to copy from: a store of samples
  // whose own ground is NaN everywhere (it has no lattice).  Nothing, with
  // a message, beyond kMostRegionSamples or when GDAL cannot read them.
  static std::optional<TerrainRegion> loadWhole(const Dem& dem, const Frame& frame,
                                                std::string& problem);

  // The ground, m above the DEM's datum: the bilinear interpolation of
  // the four samples around the point's position; NaN when one of them is
  // a void, or for a point outside the region.
  double groundAt(FramePoint point) const {
    const SamplePosition p = samplePosition(point);
    return groundAtSample(p.column, p.row);
  }

  // A point's position in the DEM's grid of samples, interpolated in the
  // lattice of positions PROJ worked, from the frame's lattice cell that
  // holds the point; NaN outside the region's lattice.
  // Always inlined: a profile asks for one at every run's end, and a call
  // hands the position back through memory.
  [[gnu::always_inline]] SamplePosition samplePosition(FramePoint point) const {
    const double gx = point.x * latticeScale_, gy = point.y * latticeScale_;
    // The nodes are whole: a point's cell is within the lattice when the
    // point is.  Negated so that NaN is refused too.
    if (!(gx >= latticeFirstX_ && gy >= latticeFirstY_ && gx < latticeLastX_ && gy < latticeLastY_))
      return {std::nan(""), std::nan("")};
    const double cellX = floorWithin(gx), cellY = floorWithin(gy);
    const auto i = static_cast<std::int64_t>(cellX - latticeFirstX_);
    const auto j = static_cast<std::int64_t>(cellY - latticeFirstY_);
    const double fx = gx - cellX, fy = gy - cellY;
    const SamplePosition* a = &lattice_[static_cast<std::size_t>(j * latticeColumns_ + i)];
    const SamplePosition* c = a + latticeColumns_;
    const double column = a[0].column + fx * (a[1].column - a[0].column) +
                          fy * ((c[0].column - a[0].column) +
                                fx * ((c[1].column - c[0].column) - (a[1].column - a[0].column)));
    const double row = a[0].row + fx * (a[1].row - a[0].row) +
                       fy * ((c[0].row - a[0].row) +
                             fx * ((c[1].row - c[0].row) - (a[1].row - a[0].row)));
    return {column, row};
  }

  // Whether every point of the segment from a to b has its position
  // within the window, so that none reads as a void outside it: both ends
  // within the lattice by a hair, and every node of the lattice within the
  // window by a hair (a point's position mixes four nodes with weights of
  // 0 to 1, a run's point two such positions; the hairs dwarf their
  // rounding).
  bool holdsSegment(FramePoint a, FramePoint b) const {
    if (!latticeWithinWindow_) return false;
    const auto held = [&](FramePoint p) {
      const double gx = p.x * latticeScale_, gy = p.y * latticeScale_;
      return gx >= latticeFirstX_ + kLatticeHair && gy >= latticeFirstY_ + kLatticeHair &&
             gx <= latticeLastX_ - kLatticeHair && gy <= latticeLastY_ - kLatticeHair;
    };
    return held(a) && held(b);
  }

  // The bilinear interpolation at a position within the window; NaN
  // outside.
  double groundAtSample(double column, double row) const {
    if (!insideWindow(column, row)) return std::nan("");
    return groundInside(column, row);
  }

  // Whether a position lies within the window (NaN does not).
  bool insideWindow(double column, double row) const {
    return column >= firstColumn_ && row >= firstRow_ && column <= lastColumn_ && row <= lastRow_;
  }
  // The same short of the last column and row: its samples to the right
  // and below exist, so that its ground needs no clamp of the cell.
  bool insideInterior(double column, double row) const {
    return column >= firstColumn_ && row >= firstRow_ && column < lastColumn_ && row < lastRow_;
  }

  // How the samples are held: int16 when the DEM's band holds whole
  // metres as they stand, Byte or Int16 without scale, offset or unit
  // (with or without a void in the region, whose check the ground then
  // skips), float otherwise: the heights worked from the band's values.
  enum class SampleKind { WholeMetres, WholeMetresWithVoids, Float };
  SampleKind sampleKind() const {
    if (wholeMetres_.empty()) return SampleKind::Float;
    return wholeMetresVoids_ ? SampleKind::WholeMetresWithVoids : SampleKind::WholeMetres;
  }

  // The same for a position known to lie within the window: a profile
  // checks the ends of each straight run, which bound every point of it.
  double groundInside(double column, double row) const {
    switch (sampleKind()) {
      case SampleKind::WholeMetres:
        return groundInsideOf<SampleKind::WholeMetres>(column, row);
      case SampleKind::WholeMetresWithVoids:
        return groundInsideOf<SampleKind::WholeMetresWithVoids>(column, row);
      case SampleKind::Float:
        break;
    }
    return groundInsideOf<SampleKind::Float>(column, row);
  }

  // The same for samples known to be of one kind, for a loop that chooses
  // once rather than at every point; interior for a position known to be
  // insideInterior, whose cell is that of its truncation.
  template <SampleKind kind, bool interior = false>
  double groundInsideOf(double column, double row) const {
    // The last column's and row's positions take the cell before them,
    // whose far samples they are.
    const auto i = interior ? static_cast<std::int64_t>(column)
                            : std::min(static_cast<std::int64_t>(column), column0_ + width_ - 2);
    const auto j = interior ? static_cast<std::int64_t>(row)
                            : std::min(static_cast<std::int64_t>(row), row0_ + height_ - 2);
    const double fu = column - static_cast<double>(i), fv = row - static_cast<double>(j);
    const auto at = static_cast<std::size_t>((j - row0_) * width_ + (i - column0_));
    if constexpr (kind == SampleKind::Float) {
      const float* s = &samples_[at];
      const float* t = s + width_;
      return bilinear(double{s[0]}, double{s[1]}, double{t[0]}, double{t[1]}, fu, fv);
    } else {
      const std::int16_t* s = &wholeMetres_[at];
      const std::int16_t* t = s + width_;
      // The void that NaN carries through the float samples' arithmetic.
      if (kind == SampleKind::WholeMetresWithVoids &&
          (s[0] == kRegionVoid || s[1] == kRegionVoid || t[0] == kRegionVoid ||
           t[1] == kRegionVoid))
        return std::nan("");
#if defined(__SSE2__)
      // Every profile point reads four samples here: widened and the two
      // rows interpolated in the two lanes at once, by the very operations
      // of bilinear, so that the ground is the same to the last bit.
      std::int32_t upper = 0, lower = 0;
      std::memcpy(&upper, s, sizeof upper);
      std::memcpy(&lower, t, sizeof lower);
      const __m128i crossed = _mm_unpacklo_epi16(_mm_cvtsi32_si128(upper), _mm_cvtsi32_si128(lower));
      const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(crossed, crossed), 16);  // s0 t0 s1 t1
      const __m128d near = _mm_cvtepi32_pd(wide);                                    // s0 t0
      const __m128d far = _mm_cvtepi32_pd(_mm_shuffle_epi32(wide, 0xEE));            // s1 t1
      const __m128d rows = _mm_add_pd(near, _mm_mul_pd(_mm_set1_pd(fu), _mm_sub_pd(far, near)));
      const double top = _mm_cvtsd_f64(rows);
      const double bottom = _mm_cvtsd_f64(_mm_unpackhi_pd(rows, rows));
      return top + fv * (bottom - top);
#else
      return bilinear(static_cast<double>(s[0]), static_cast<double>(s[1]),
                      static_cast<double>(t[0]), static_cast<double>(t[1]), fu, fv);
#endif
    }
  }

  // The ground of the points 0..n-1 of a profile made of straight runs
  // of `run` points (the last one shorter), run r going from ends[r] to
  // ends[r + 1] (its point k at ends[r] + k (ends[r + 1] - ends[r]) / its
  // length): runs = ceil(n / run), every end insideInterior, the samples
  // whole metres without a void (SampleKind::WholeMetres).  The heights
  // of groundInsideOf<WholeMetres, true> to the last bit, by either loop:
  // the fastest this processor has, or the portable one.
  enum class RunLoop { Fastest, Portable };
  void interiorRuns(const SamplePosition* ends, std::int64_t runs, std::int64_t run, std::int64_t n,
                    double* heights, RunLoop loop = RunLoop::Fastest) const;
  // Whether the fastest loop is another than the portable one here.
  static bool vectorRunLoopAvailable();

  // Bytes a sample in memory.
  int bytesPerSample() const { return sampleKind() == SampleKind::Float ? 4 : 2; }

  // The window's columns of samples.
  std::int64_t windowWidth() const { return width_; }
  // The height of the window's sample (column, row), counted from the
  // window's first, m; NaN for a void.
  double sampleAt(std::int64_t column, std::int64_t row) const {
    const auto at = static_cast<std::size_t>(row * width_ + column);
    if (sampleKind() == SampleKind::Float) return double{samples_[at]};
    return wholeMetres_[at] == kRegionVoid ? std::nan("") : static_cast<double>(wholeMetres_[at]);
  }

  // Whether a point lies within the DEM's extent (between the centres of
  // its outer samples), by PROJ's exact position.  Not for concurrent use
  // (one PROJ context); everything else here only reads, from any thread.
  bool covers(FramePoint point) const;

  // The DEM's north-south sample spacing at the frame's origin, m.
  double northSouthSpacingM() const { return northSouthSpacingM_; }
  const FrameBox& box() const { return box_; }
  std::int64_t sampleCount() const { return width_ * height_; }

 private:
  TerrainRegion() = default;
  // The window's samples from the DEM's band (a GDALRasterBandH), into
  // wholeMetres_ or samples_, voids marked; false with GDAL's reason.
  bool readSamples(void* band, std::int64_t column0, std::int64_t row0, const BandHeights& heights,
                   std::string& problem);
  // The same from another region's samples, which hold the window.
  void copySamples(const TerrainRegion& from, std::int64_t column0, std::int64_t row0);
  // load's steps: the lattice over the box and the window of the DEM
  // around it, then the window's samples, read from the DEM or copied
  // from samplesFrom; false with the French reason.
  bool placeLattice(const Dem& dem, FrameBox box, const std::string& name, std::string& problem);
  bool takeSamples(const Dem& dem, const TerrainRegion* samplesFrom, const std::string& name,
                   std::string& problem);
  // std::floor of a value within the lattice's few thousand steps, by a
  // truncation and its exact correction: the same value, without the call
  // that every run's end would make.
  static double floorWithin(double value) {
    const auto whole = static_cast<double>(static_cast<std::int64_t>(value));
    return whole > value ? whole - 1 : whole;
  }
  // One formula for both kinds of samples, so that an int16 tile and the
  // same heights as float give the same ground to the last bit.
  static double bilinear(double s0, double s1, double t0, double t1, double fu, double fv) {
    const double top = s0 + fu * (s1 - s0);
    const double bottom = t0 + fu * (t1 - t0);
    return top + fv * (bottom - top);
  }
  FrameBox box_;
  // Row after row, in one of the two: int16 (kRegionVoid for a void) when
  // the DEM's band holds whole metres as they stand, float (NaN for a
  // void) otherwise.
  std::vector<std::int16_t> wholeMetres_;
  bool wholeMetresVoids_ = false;  // whether wholeMetres_ holds a kRegionVoid
  std::vector<float> samples_;
  std::int64_t width_ = 0, height_ = 0;
  // The window's first and last sample positions, in the DEM's grid.
  double firstColumn_ = 0, firstRow_ = 0, lastColumn_ = 0, lastRow_ = 0;
  std::vector<SamplePosition> lattice_;  // DEM positions, row after row from the south
  std::int64_t latticeColumns_ = 0, latticeRows_ = 0;
  double latticeScale_ = 0;
  // The first and last nodes, in whole steps from the frame's origin.
  double latticeFirstX_ = 0, latticeFirstY_ = 0, latticeLastX_ = 0, latticeLastY_ = 0;
  // Every node at least kWindowHair samples within the window.
  bool latticeWithinWindow_ = false;
  // The margins of holdsSegment, in lattice steps and in samples: far
  // above the rounding of a position (1e-12 samples), far below a sample.
  static constexpr double kLatticeHair = 1e-9;
  static constexpr double kWindowHair = 1e-6;
  double northSouthSpacingM_ = 0;
  // The exact transformation, for covers().
  std::shared_ptr<const CrsTransform> toDem_;
  double toPixel_[6] = {};
  std::int64_t demWidth_ = 0, demHeight_ = 0;
  std::int64_t column0_ = 0, row0_ = 0;  // the window's first sample in the DEM
};

}  // namespace liaison
