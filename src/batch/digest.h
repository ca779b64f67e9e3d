// SHA-256 digests, in lower-case hexadecimal, of bytes and of files: what
// a lot's plan keeps of its inputs, to know a tile of another plan.
#pragma once

#include <optional>
#include <string>

namespace liaison {

std::string sha256Hex(const std::string& bytes);
// The file's digest; nothing, with the system's reason, when it cannot
// be read whole.
std::optional<std::string> fileSha256Hex(const std::string& path, std::string& problem);

}  // namespace liaison
