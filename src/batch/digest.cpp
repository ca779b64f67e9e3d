#include "batch/digest.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include <nettle/sha2.h>

namespace liaison {

namespace {

// A file is read a mebibyte at a time: memory stays small for a DEM's tiles.
constexpr std::size_t kChunkBytes = 1 << 20;

std::string hexOf(const std::uint8_t* bytes, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::string finish(sha256_ctx& context) {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  return hexOf(digest, sizeof digest);
}

}  // namespace

std::string sha256Hex(const std::string& bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  return finish(context);
}

std::optional<std::string> fileSha256Hex(const std::string& path, std::string& problem) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = errno ? std::strerror(errno) : "lecture impossible";
    return std::nullopt;
  }
  sha256_ctx context;
  sha256_init(&context);
  std::vector<char> chunk(kChunkBytes);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::streamsize got = in.gcount();
    if (got > 0)
      sha256_update(&context, static_cast<std::size_t>(got),
                    reinterpret_cast<const std::uint8_t*>(chunk.data()));
  }
  if (in.bad()) {
    problem = "lecture impossible";
    return std::nullopt;
  }
  return finish(context);
}

}  // namespace liaison
