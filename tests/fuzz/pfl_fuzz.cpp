// Arbitrary bytes as a profile file of couverture itm, then, when they
// read as one, the Irregular Terrain Model over it.  The reader must end,
// accept only finite numbers and as many heights as it says; the model
// must give a finite loss or say why it has none.
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string_view>

#include "sites/pfl_file.h"
#include "itm/itm.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ostringstream err;
  const std::optional<liaison::PflProfile> profile = liaison::parseProfile(text, "fuzz.pfl", err);
  if (!profile) {
    check(err.str().rfind("couverture: fuzz.pfl:", 0) == 0);
    return 0;
  }
  check(profile->intervals >= 2 && profile->heights.size() == profile->intervals + 1);
  check(profile->spacing > 0 && std::isfinite(profile->spacing));
  for (double z : profile->heights) check(std::isfinite(z));
  const liaison::itm::Result r = liaison::itm::pointToPoint(
      profile->heights.data(), profile->intervals, profile->spacing, 30, 1.5, 900,
      liaison::itm::Parameters{});
  check(r.defined ? std::isfinite(r.loss) : r.reason != liaison::itm::Undefined::None);
  return 0;
}
