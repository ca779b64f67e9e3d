// A palette PNG written row by row through libpng.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "coverage/classes.h"

struct png_struct_def;
struct png_info_def;

namespace liaison {

// Whether the undefined class and the classes below the threshold are
// drawn, or left transparent for a picture laid over another.
enum class BelowThreshold { Drawn, Transparent };

class PngRaster {
 public:
  // Writes to file, which stays the caller's; the palette is the classes',
  // with kBeyondReachClass's colour last for a map with a reach (left
  // transparent with those below the threshold).
  PngRaster(std::FILE* file, std::uint32_t width, std::uint32_t height,
            BelowThreshold below = BelowThreshold::Drawn, bool reach = false);
  ~PngRaster();
  PngRaster(const PngRaster&) = delete;
  PngRaster& operator=(const PngRaster&) = delete;

  // One row of class indices, top row first.
  void writeRow(const std::uint8_t* classes);
  // Ends the image; false when libpng or the file failed at any point.
  bool finish();

 private:
  png_struct_def* png_ = nullptr;
  png_info_def* info_ = nullptr;
  bool failed_ = false;
};

}  // namespace liaison
