#include "outputs/scratch_file.h"

#include <ostream>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace liaison {

ScratchFile makeScratchFile() {
#ifdef __linux__
  // A file in memory only: the planner's server, which makes these for
  // every map, writes nothing to the machine's disks.
  const int fd = memfd_create("liaison", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w+b");
  if (!file) close(fd);
  return ScratchFile(file);
#else
  return ScratchFile(std::tmpfile());
#endif
}

bool copyScratchFile(std::FILE* file, std::ostream& out) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    out.write(buffer, static_cast<std::streamsize>(got));
  return std::ferror(file) == 0;
}

}  // namespace liaison
