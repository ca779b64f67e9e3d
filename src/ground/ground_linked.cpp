// The ground for a program that links its code in (the tests, the
// benchmarks): always there, with nothing to open.
#include "ground/ground_library.h"

namespace liaison {

bool groundReady(const TerrainOptions&, std::ostream&) { return true; }

}  // namespace liaison
