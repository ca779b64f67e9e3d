// couverture serve: the planner's server, on the map of carte's options.
#pragma once

namespace liaison {

extern const char* const kServeHelp;

}  // namespace liaison
