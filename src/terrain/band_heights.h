// How the values of a DEM's band stand for heights: the band's scale,
// offset and unit, its nodata value, and the heights no ground can have.
#pragma once

#include <optional>
#include <string>

namespace liaison {

// The lowest and highest ground a DEM may give, m: below the shore of the
// Dead Sea (-430 m) and above Everest (8849 m) with room to spare; a
// height outside them is a void (the float bands' -FLT_MAX fill, a band
// of the wrong unit's wild values), not a ground.
inline constexpr double kLowestGroundM = -1000;
inline constexpr double kHighestGroundM = 9000;

struct BandHeights {
  int dataType = 0;  // the band's GDALDataType, whose values the nodata is compared as
  bool hasNodata = false;
  double nodata = 0;
  // height = value x scale + offset, in the unit, as GDAL defines them.
  double scale = 1;
  double offset = 0;
  std::string unit;          // as the band names it
  double metresPerUnit = 1;  // 1, or a foot's

  // Whether the values are the heights in metres as they stand.
  bool asTheyStand() const { return scale == 1 && offset == 0 && metresPerUnit == 1; }
  // Whether the values are whole metres that int16 holds: a Byte or Int16
  // band as it stands.
  bool wholeMetres() const;
  // Whether a value is the band's nodata as GDAL's statistics take it.
  bool isNodata(double value) const;
  // The height of a value, m; NaN for a void: the nodata, a value not
  // finite, or a height outside kLowestGroundM..kHighestGroundM.
  double metres(double value) const;
  // Whether two bands' values give the same heights.
  bool sameScale(const BandHeights& other) const {
    return scale == other.scale && offset == other.offset && metresPerUnit == other.metresPerUnit;
  }
  // The scale, offset and unit, for messages.
  std::string scaleText() const;
};

// The band's encoding (a GDALRasterBandH), its unit one of metres or
// feet; nothing, with a message naming the file, for another unit.
std::optional<BandHeights> bandHeights(void* band, const std::string& path, std::string& problem);

// The metres of a unit type of GDAL: 1 for none or metres, a foot's or a
// US survey foot's; nothing for another unit.
std::optional<double> metresPerUnit(const std::string& unit);

}  // namespace liaison
