// The warnings of a run whose inputs leave a model's published range of
// validity: one per parameter, for its first value outside the range.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>

#include "link/path_loss.h"

namespace liaison {

class ValidityWarnings {
 public:
  explicit ValidityWarnings(PathLossModel model) : model_(model) {}

  // The inputs of one pair; `order` is the pair's place in the run, so
  // that the first value outside a range is the one kept however the
  // pairs were shared among threads.  Undefined inputs (a height of zero
  // or less, a zero distance) are not warned about: their figures are
  // undefined.
  void check(const PathLossInputs& inputs, std::uint64_t order);
  // Keeps, for each parameter, the earlier of the two.
  void merge(const ValidityWarnings& other);
  // "couverture: avertissement : ..." a line per parameter.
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
};

}  // namespace liaison
