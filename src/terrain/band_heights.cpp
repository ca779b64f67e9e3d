#include "terrain/band_heights.h"

#include <gdal.h>

#include <cfloat>
#include <cmath>

#include "console/format.h"
#include "console/guillemets.h"

namespace liaison {

namespace {

// The international foot, and the US survey foot (1200/3937 m), exactly.
constexpr double kMetresPerFoot = 0.3048;
constexpr double kMetresPerUsSurveyFoot = 1200.0 / 3937.0;

// GDAL's statistics take a floating-point sample v as the nodata n when
// |v - n| < 2 FLT_EPSILON |v + n|, worked in the band's own precision (in
// float for Float32, where |v + n| overflows to infinity near -FLT_MAX);
// measured with GDAL 3.6's ComputeStatistics, tests/terrain_test.cpp checks
// the count of its valid samples against the region's grounds.
constexpr float kNodataEpsilons = 2;

std::string lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::optional<double> metresPerUnit(const std::string& unit) {
  // The names GDAL's drivers give (GeoTIFF's vertical units: "metre",
  // "foot", "US survey foot"), their plurals and short forms, PROJ's
  // "us-ft", EPSG's "ftUS" and udunits' "US_survey_foot".
  const std::string u = lowercase(unit);
  for (const char* name : {"", "m", "metre", "metres", "meter", "meters"})
    if (u == name) return 1.0;
  for (const char* name : {"ft", "foot", "feet"})
    if (u == name) return kMetresPerFoot;
  for (const char* name : {"us survey foot", "us survey feet", "us-ft", "ftus", "us_survey_foot",
                           "us_survey_feet"})
    if (u == name) return kMetresPerUsSurveyFoot;
  return std::nullopt;
}

bool BandHeights::wholeMetres() const {
  return (dataType == GDT_Byte || dataType == GDT_Int16) && asTheyStand();
}

bool BandHeights::isNodata(double value) const {
  if (!hasNodata) return false;
  if (dataType == GDT_Float32) {
    // A nodata beyond float's range (or NaN) is no float sample's.
    if (!(std::fabs(nodata) <= double{FLT_MAX})) return false;
    const float v = static_cast<float>(value), n = static_cast<float>(nodata);
    return v == n || std::fabs(v - n) < FLT_EPSILON * std::fabs(v + n) * kNodataEpsilons;
  }
  if (dataType == GDT_Float64)
    return value == nodata ||
           std::fabs(value - nodata) <
               double{FLT_EPSILON} * std::fabs(value + nodata) * double{kNodataEpsilons};
  // An integer band's nodata is one value exactly (a fraction, none).
  return value == nodata;
}

double BandHeights::metres(double value) const {
  if (std::isnan(value) || isNodata(value)) return std::nan("");
  const double height = asTheyStand() ? value : (value * scale + offset) * metresPerUnit;
  // Negated so that NaN is a void too.
  if (!(height >= kLowestGroundM && height <= kHighestGroundM)) return std::nan("");
  return height;
}

std::string BandHeights::scaleText() const {
  return "echelle " + format("%g", scale) + ", decalage " + format("%g", offset) + ", " +
         (unit.empty() ? std::string("sans unite") : "unite " + guillemets(unit));
}

std::optional<BandHeights> bandHeights(void* bandHandle, const std::string& path,
                                       std::string& problem) {
  const auto band = static_cast<GDALRasterBandH>(bandHandle);
  BandHeights heights;
  heights.dataType = GDALGetRasterDataType(band);
  int has = 0;
  heights.nodata = GDALGetRasterNoDataValue(band, &has);
  heights.hasNodata = has != 0;
  const double scale = GDALGetRasterScale(band, &has);
  if (has) heights.scale = scale;
  const double offset = GDALGetRasterOffset(band, &has);
  if (has) heights.offset = offset;
  const char* unit = GDALGetRasterUnitType(band);
  heights.unit = unit ? unit : "";
  const std::string name = "MNT " + guillemets(path);
  if (!std::isfinite(heights.scale) || !std::isfinite(heights.offset)) {
    problem = name + " : " + heights.scaleText() + " des hauteurs : nombres finis attendus";
    return std::nullopt;
  }
  const std::optional<double> metres = metresPerUnit(heights.unit);
  if (!metres) {
    problem = name + " : unite de hauteur " + guillemets(heights.unit) +
              " inconnue (m, ft ou US survey foot attendus)";
    return std::nullopt;
  }
  heights.metresPerUnit = *metres;
  return heights;
}

}  // namespace liaison
