// couverture lot etat: the tiles of a lot done, missing and failed, a
// failed one with the message its task left.
#pragma once

#include <iosfwd>
#include <string>

#include "batch/lot_plan.h"

namespace liaison {

// The state on out; 0.
int writeLotState(const std::string& folder, const LotPlan& plan, std::ostream& out);

}  // namespace liaison
