// The warnings of a run whose inputs leave a model's published range of
// validity: one per parameter, for its first value outside the range.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "link/path_loss.h"

namespace liaison {

// "hata-urbain n'a pas de valeur a une hauteur du mobile de 0 m (domaine
// de validite : 1 a 10 m)" for a height of zero or less under a model
// that takes its logarithm (every model but espace-libre); nothing when
// the model has a value there.
std::optional<std::string> heightWithoutValue(PathLossModel model, Parameter height,
                                              double metres);

class ValidityWarnings {
 public:
  explicit ValidityWarnings(PathLossModel model) : model_(model) {}

  // The inputs of one pair; `order` is the pair's place in the run, so
  // that the first value outside a range is the one kept however the
  // pairs were shared among threads.  Undefined inputs (a height of zero
  // or less, a zero distance) are not warned about as outside a range:
  // their figures are undefined, and the first height of zero or less is
  // kept to say why.
  void check(const PathLossInputs& inputs, std::uint64_t order);
  // Keeps, for each parameter, the earlier of the two; other's orders
  // taken as order * stride + offset (the warnings of one antenna's pairs,
  // ordered by cell, among those of a run's antennas).
  void merge(const ValidityWarnings& other, std::uint64_t stride = 1, std::uint64_t offset = 0);
  // "couverture: avertissement : ..." a line per parameter, then one for
  // the first height without a value.
  void print(std::ostream& err) const;

 private:
  struct Found {
    bool seen = false;
    std::uint64_t order = 0;
    double value = 0;
    ValidRange range{0, 0};
  };
  PathLossModel model_;
  std::array<Found, kParameterCount> found_{};
  Found noValue_;                                 // the first height without a value
  Parameter noValueHeight_ = Parameter::MobileHeight;
};

}  // namespace liaison
