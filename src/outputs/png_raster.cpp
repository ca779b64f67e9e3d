#include "outputs/png_raster.h"

#include <csetjmp>

#include <png.h>

namespace liaison {

// libpng reports its errors by longjmp to the setjmp of the call that
// failed: each call below has its own, and no object with a destructor
// lives in a frame that the jump crosses.

PngRaster::PngRaster(std::FILE* file, std::uint32_t width, std::uint32_t height,
                     BelowThreshold below, bool reach) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png_) info_ = png_create_info_struct(png_);
  if (!png_ || !info_) {
    failed_ = true;
    return;
  }
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return;
  }
  png_init_io(png_, file);
  // Flat areas of one class: the fastest level compresses them about as
  // well as the default does, in a fraction of the time.
  png_set_compression_level(png_, 1);
  png_set_IHDR(png_, info_, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const int colours = reach ? kBeyondReachClass + 1 : kClassCount;
  png_color palette[kBeyondReachClass + 1];
  for (int i = 0; i < colours; ++i) {
    const Rgb c = classColour(i);
    palette[i] = {c.r, c.g, c.b};
  }
  png_set_PLTE(png_, info_, palette, colours);
  if (below == BelowThreshold::Transparent) {
    // The alpha of the first palette entries, the classes under the first
    // covered one (and, with a reach, of every entry, the covered ones
    // opaque); the entries past them stay opaque.
    png_byte alpha[kBeyondReachClass + 1] = {};
    for (int i = kFirstCoveredClass; i < kClassCount; ++i) alpha[i] = 255;
    png_set_tRNS(png_, info_, alpha, reach ? colours : kFirstCoveredClass, nullptr);
  }
  png_write_info(png_, info_);
}

PngRaster::~PngRaster() {
  if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
}

void PngRaster::writeRow(const std::uint8_t* classes) {
  if (failed_) return;
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return;
  }
  png_write_row(png_, classes);
}

bool PngRaster::finish() {
  if (failed_) return false;
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return false;
  }
  png_write_end(png_, nullptr);
  return true;
}

}  // namespace liaison
