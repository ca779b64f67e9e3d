// Path-loss models in place of the free-space loss, for couverture: the
// Okumura-Hata model and its COST-231 extension, and the plane-earth
// two-ray loss.  Heights are above the ground at z = 0, in metres; the
// distance is the horizontal distance, in km.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace liaison {

enum class PathLossModel {
  FreeSpace,           // espace-libre: liaison's own loss
  HataUrban,           // hata-urbain: small and medium city
  HataLargeCity,       // hata-grande-ville
  HataSuburban,        // hata-suburbain
  HataRural,           // hata-rural: open area
  Cost231,             // cost231: C = 0 dB
  Cost231Metropolitan, // cost231-metropole: C = 3 dB
  TwoRay,              // deux-rayons: plane earth, never below free space at the slant distance
  Count,               // not a model: the number of those above, kept last
};

// The model's name on the command line, and back; both from the model
// table (link/plane_models.h), as are pathLoss() and validRange().
std::string_view modelName(PathLossModel model);
std::optional<PathLossModel> modelNamed(std::string_view name);

struct PathLossInputs {
  double frequency = 0;      // MHz
  double antennaHeight = 0;  // m
  double mobileHeight = 0;   // m
  double distance = 0;       // km, horizontal
  // km, straight from antenna to mobile: the distance of the free-space
  // loss that bounds the two-ray loss from below.  The link budget gives
  // its own, so that the bound is the very loss it shows for free space;
  // 0 takes it from the heights and the horizontal distance.
  double slantDistance = 0;
};

// Whether every model has a value for the inputs: heights, distance and
// frequency above zero, so that each logarithm has one.
bool definedInputs(const PathLossInputs& inputs);

// liaison's free-space loss in double, 20 log10(f) + 32.4 + 20 log10(d),
// f in MHz and d in km, its first two terms summed first: they depend on
// the antenna alone and may be worked once.
double freeSpaceFrequencyTerms(double frequency);
double freeSpaceLossFrom(double frequencyTerms, double distance);

// The loss in dB of every model but FreeSpace, which the link budget
// works itself; NaN when a height is zero or less, the distance zero, or
// a logarithm has no value.
double pathLoss(PathLossModel model, const PathLossInputs& inputs);

// What a model's loss takes from the frequency and the two heights
// alone, worked once for the many distances of a map at the same
// heights: each model's two steps below say what the terms hold.
struct HeightTerms {
  double terms[5] = {0, 0, 0, 0, 0};
};

// Each model's formula in two steps, for inputs that definedInputs()
// takes: its terms from the frequency and the heights, then the loss
// from them and the distances, the same double as the formula written
// in one (the same operations in the same order).  The rows of the model
// table (link/plane_models.h) point at them.
HeightTerms hataUrbanTerms(const PathLossInputs& inputs);
// Hata's large city has one formula up to 200 MHz and one from 400 MHz;
// the nearer one is taken, split midway, at 300 MHz.
inline constexpr double kLargeCitySplitMHz = 300;
HeightTerms hataLargeCityTerms(const PathLossInputs& inputs);
HeightTerms hataSuburbanTerms(const PathLossInputs& inputs);
HeightTerms hataRuralTerms(const PathLossInputs& inputs);
HeightTerms cost231Terms(const PathLossInputs& inputs);
HeightTerms cost231MetropolitanTerms(const PathLossInputs& inputs);
// The second step of the six above.
double hataLossAt(const HeightTerms& terms, const PathLossInputs& inputs);
HeightTerms twoRayTerms(const PathLossInputs& inputs);
double twoRayLossAt(const HeightTerms& terms, const PathLossInputs& inputs);
// The two-ray break distance 4 hb hm / lambda, in km.
double twoRayBreakDistance(const PathLossInputs& inputs);

// The inputs a model's published range of validity bounds.
enum class Parameter { Frequency, AntennaHeight, MobileHeight, Distance };
inline constexpr int kParameterCount = 4;

struct ValidRange {
  double low;
  double high;  // infinity for none
};

// The range of a parameter, where the model publishes one; the two-ray
// distance range starts at the break distance of the other inputs; the
// large-city frequency range is that of the formula taken at the
// frequency (150 to 200 MHz below 300 MHz, 400 to 1500 MHz from it).
std::optional<ValidRange> validRange(PathLossModel model, Parameter parameter,
                                     const PathLossInputs& inputs);

}  // namespace liaison
