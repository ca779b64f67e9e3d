// couverture profil: one antenna-mobile path over the ground of an
// elevation model, drawn (SVG) and written as a table (CSV) and as the
// profile that ITM tools read (PFL), with its budget.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace liaison {

// The command's help, with the terrain options.
const std::string& profileHelp();

// The whole command from its arguments (after "profil"): the status, 0,
// 1 for a bad input, 2 for a bad call; nothing written unless every
// output is whole.
int profilCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace liaison
