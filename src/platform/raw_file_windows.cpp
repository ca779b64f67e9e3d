#include "platform/raw_file.h"

#include <climits>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace liaison {

std::optional<RawFile> RawFile::openRegular(const std::string& name) {
  if (name.find('\0') != std::string::npos) return std::nullopt;
  // The bytes of the name as the C library takes them; binary, so that
  // the text layer above sees the bytes as stored.
  const int descriptor = ::_open(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor < 0) return std::nullopt;
  struct _stat64 status;
  if (::_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(descriptor);
    return std::nullopt;
  }
  return RawFile(descriptor);
}

RawFile::RawFile(RawFile&& other) noexcept : descriptor_(other.descriptor_) {
  other.descriptor_ = -1;
}

RawFile::~RawFile() {
  if (descriptor_ >= 0) ::_close(descriptor_);
}

std::uint64_t RawFile::size() const {
  struct _stat64 status;
  if (::_fstat64(descriptor_, &status) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

std::size_t RawFile::readAt(std::uint64_t offset, char* data, std::size_t size) {
  // No pread: a seek, then reads, on the one thread that reads the file.
  if (::_lseeki64(descriptor_, static_cast<__int64>(offset), SEEK_SET) < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t wanted = size - done < INT_MAX ? size - done : INT_MAX;
    const int got = ::_read(descriptor_, data + done, static_cast<unsigned>(wanted));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace liaison
