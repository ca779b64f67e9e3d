// A zip archive made in memory, for the files that travel as one (a KMZ:
// its KML and the pictures it names).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace liaison {

struct ZipMember {
  std::string name;  // its path inside the archive
  std::string bytes;
};

// The archive's bytes, its members deflated in their order; nothing when
// GDAL cannot write one.
std::optional<std::string> zipInMemory(const std::vector<ZipMember>& members);

}  // namespace liaison
