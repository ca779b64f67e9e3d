// antennes liste: what liaison counts and loads from a pattern file.
#pragma once

#include <iosfwd>
#include <string>

namespace liaison {

// Status 0, or 1 when the file cannot be read.
int listPatternFile(const std::string& given, std::ostream& out, std::ostream& err);

}  // namespace liaison
