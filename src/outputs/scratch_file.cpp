#include "outputs/scratch_file.h"

#include <ostream>

namespace liaison {

ScratchFile makeScratchFile() { return ScratchFile(std::tmpfile()); }

bool copyScratchFile(std::FILE* file, std::ostream& out) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    out.write(buffer, static_cast<std::streamsize>(got));
  return std::ferror(file) == 0;
}

}  // namespace liaison
