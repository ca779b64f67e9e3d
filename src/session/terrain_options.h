// The command line's options that tie couverture's frame to the earth and
// give it ground, shared by points, carte and profil: --terrain
// (repeatable), --origine, --geo, --crs, --k and --pas-profil.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "coverage/ground_link.h"
#include "console/arguments.h"
#include "link/link_budget.h"
#include "sites/ground_options.h"

namespace liaison {

// The help lines of these options.
extern const char* const kTerrainOptionsHelp;

// Every "--terrain PATH" (or "--terrain=PATH") taken out of the
// arguments, since the option repeats; false when one lacks its path.
bool takeTerrain(std::vector<std::string>& args, std::vector<std::string>& dems);

// The names to give parse(): the options with a value, and the flags.
std::vector<std::string> terrainValueOptions();
std::vector<std::string> terrainFlags();

// The options from the parsed arguments (dems already taken); false, with
// the reason for a usage error, for a bad value, --geo with --crs,
// --terrain without an origin, or --k or --pas-profil without --terrain.
bool readTerrainOptions(const Arguments& a, std::vector<std::string> dems,
                        TerrainOptions& options, std::string& problem);

// --modele and --arriere into choices; deygout and itm, which read the
// profile, into terrainModel when given, and only with terrain; false,
// with the reason for a usage error, for a name neither knows.
bool choicesOption(const Arguments& a, BudgetChoices& choices, std::string& problem,
                   TerrainModel* terrainModel = nullptr, bool terrain = false);

}  // namespace liaison
