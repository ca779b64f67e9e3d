// An unnamed temporary file (in memory, on Linux) for the parts of a map
// written before the SVG that holds them, removed when closed.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <memory>

namespace liaison {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using ScratchFile = std::unique_ptr<std::FILE, FileCloser>;

// Nothing when no temporary file can be made.
ScratchFile makeScratchFile();

// The whole file, from its start, onto out; false when it cannot be read.
bool copyScratchFile(std::FILE* file, std::ostream& out);

}  // namespace liaison
