// couverture profil's run: one antenna-mobile path over the ground of an
// elevation model, drawn (SVG) and written as a table (CSV) and as the
// profile that ITM tools read (PFL), with its budget on out.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "coverage/ground_link.h"
#include "itm/itm.h"
#include "session/terrain_options.h"
#include "sites/coordinates_text.h"

namespace liaison {

// What the command line asks for.
struct ProfileCall {
  TerrainOptions terrain;
  // --modele, when given (deygout is the picture's own): the model whose
  // figures are added; --arriere's rule and the ITM parameters.
  bool modelled = false;
  BudgetChoices choices;
  TerrainModel model = TerrainModel::None;
  itm::Parameters itm;
  TypedMobile mobile;
  std::int64_t antennaNumber = 1;
  std::string antennasPath, mobileText, antennaName;
  std::string svgPath, csvPath, pflPath;  // -o, --csv and --pfl (empty: none)
  // Where a fault of the call itself (its frame, its --mobile, its
  // outputs) is put, for the command to say with its usage.
  std::string* callFault = nullptr;
};

// The status: 0, 1 for a bad input, 2 for a bad call (its reason in
// *call.callFault when it is the call's own); nothing written unless
// every output is whole.
int runProfile(const ProfileCall& call, std::ostream& out, std::ostream& err);

}  // namespace liaison
