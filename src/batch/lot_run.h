// couverture lot executer: every missing tile of a lot, one after the
// other in this process, each on the options' threads, with a progress
// bar on a terminal.
#pragma once

#include <iosfwd>
#include <string>

#include "batch/lot_plan.h"
#include "session/map_options.h"

namespace liaison {

// 0 when every tile is done at the end; 1, the failed ones named on err.
int executeLot(const std::string& folder, const LotPlan& plan, const MapOptions& options,
               std::ostream& out, std::ostream& err);

}  // namespace liaison
