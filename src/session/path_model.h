// The budget of one antenna-mobile path under a map's model, as points
// works its row: for the profile's title and the planner's cells.
#pragma once

#include "coverage/ground_link.h"
#include "itm/itm.h"
#include "outputs/profil_svg.h"

namespace liaison {

// The loss and power of the path from site to mobile (its z above the
// ground, its gain and loss its own) under the model, as points gives
// them in its row.
ProfileModel pathModel(const Ground& ground, const SiteAntenna& site, const Mobile& mobile,
                       const BudgetChoices& choices, TerrainModel model,
                       const itm::Parameters* itm);

}  // namespace liaison
