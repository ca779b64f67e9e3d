// A lot's own files (the plan, the tiles, the scripts, the VRT), each
// written to a temporary and given its name only once whole.
#pragma once

#include <iosfwd>
#include <string>

namespace liaison {

// False, with "couverture: PATH: ecriture impossible : REASON" on err,
// when the file cannot be written whole; nothing is then left at path.
bool writeWholeFile(const std::string& path, const std::string& bytes, std::ostream& err);

}  // namespace liaison
