#include "serve/answer_encoding.h"

#include <cctype>
#include <charconv>

#include <zlib.h>
#include <zstd.h>

namespace liaison {

namespace {

// Below this, a compressed body saves less than a packet of the network.
constexpr std::size_t kLeastCompressedBytes = 1400;
// The fastest levels: a redraw's answer and a download's file compress at
// hundreds of MB/s, so compressing never costs more than it saves even on
// the loopback (the higher levels that browsers' servers use for static
// files cost seconds on a map's answer).
constexpr int kZstdLevel = 1;
constexpr int kGzipLevel = 1;
// zlib's windowBits for a gzip wrapper: 15 (the largest window) + 16.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kZlibMemoryLevel = 8;  // zlib's default

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether one item of Accept-Encoding ("gzip", "zstd;q=0.5") takes name
// (a q of 0 refuses it, RFC 9110, 12.5.3).
bool takes(std::string_view item, std::string_view name) {
  const std::size_t semicolon = item.find(';');
  if (lowered(trimmed(item.substr(0, semicolon))) != name) return false;
  if (semicolon == std::string_view::npos) return true;
  std::string_view parameter = trimmed(item.substr(semicolon + 1));
  if (parameter.size() < 2 || std::tolower(static_cast<unsigned char>(parameter[0])) != 'q' ||
      parameter[1] != '=')
    return true;
  parameter.remove_prefix(2);
  double q = 1;
  std::from_chars(parameter.data(), parameter.data() + parameter.size(), q);
  return q > 0;
}

bool listed(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    if (takes(header.substr(0, comma), name)) return true;
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return false;
}

bool gzip(std::string_view bytes, std::string& coded) {
  z_stream stream{};
  if (deflateInit2(&stream, kGzipLevel, Z_DEFLATED, kGzipWindowBits, kZlibMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  coded.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(coded.data());
  stream.avail_out = static_cast<uInt>(coded.size());
  const int result = deflate(&stream, Z_FINISH);
  coded.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

bool zstd(std::string_view bytes, std::string& coded) {
  coded.resize(ZSTD_compressBound(bytes.size()));
  const std::size_t size =
      ZSTD_compress(coded.data(), coded.size(), bytes.data(), bytes.size(), kZstdLevel);
  if (ZSTD_isError(size)) return false;
  coded.resize(size);
  return true;
}

}  // namespace

Encoding acceptedEncoding(std::string_view acceptEncoding) {
  if (listed(acceptEncoding, "zstd")) return Encoding::Zstd;
  if (listed(acceptEncoding, "gzip")) return Encoding::Gzip;
  return Encoding::Identity;
}

bool worthCompressing(std::string_view contentType, std::size_t size) {
  if (size < kLeastCompressedBytes) return false;
  const std::string type = lowered(contentType.substr(0, contentType.find(';')));
  return type.rfind("text/", 0) == 0 || type == "application/json" ||
         type == "application/vnd.google-earth.kml+xml" || type == "image/svg+xml";
}

const char* encodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::Gzip: return "gzip";
    case Encoding::Zstd: return "zstd";
    case Encoding::Identity: break;
  }
  return "identity";
}

bool encode(std::string_view bytes, Encoding encoding, std::string& coded) {
  switch (encoding) {
    case Encoding::Gzip: return gzip(bytes, coded);
    case Encoding::Zstd: return zstd(bytes, coded);
    case Encoding::Identity: break;
  }
  coded = bytes;
  return true;
}

}  // namespace liaison
