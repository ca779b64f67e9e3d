// The compression of an answer's body, chosen by the server: fast levels
// only, and only for the bodies where it pays (text of some size; never a
// PNG or any other format compressed already).
#pragma once

#include <string>
#include <string_view>

namespace liaison {

enum class Encoding { Identity, Gzip, Zstd };

// The best coding that an Accept-Encoding header takes (zstd, then gzip).
Encoding acceptedEncoding(std::string_view acceptEncoding);
// Whether a body of that type and size is worth compressing.
bool worthCompressing(std::string_view contentType, std::size_t size);
// Its Content-Encoding name.
const char* encodingName(Encoding encoding);
// The bytes compressed; false when the library fails.
bool encode(std::string_view bytes, Encoding encoding, std::string& coded);

}  // namespace liaison
