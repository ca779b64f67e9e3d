// antennes verifie: every departure of a pattern file from the layout
// liaison needs to read each block with every field in its place.
#pragma once

#include <iosfwd>
#include <string>

namespace liaison {

// Findings on out as "FILE:LINE: message", then a summary line.  Status 0
// for a file without findings, 1 otherwise or when it cannot be read.
int checkPatternFile(const std::string& given, std::ostream& out, std::ostream& err);

}  // namespace liaison
