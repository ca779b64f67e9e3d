#include "serve/request_gate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

namespace liaison {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// 411 Length Required, 413 Content Too Large, 415 Unsupported Media Type
// (RFC 9110, 15.5.12, 15.5.14, 15.5.16); 405 Method Not Allowed.
constexpr int kBadRequest = 400;
constexpr int kMethodNotAllowed = 405;
constexpr int kLengthRequired = 411;
constexpr int kTooLarge = 413;
constexpr int kUnsupportedCoding = 415;

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

struct Field {
  std::string_view name, value, line;  // line with its CRLF
};

GateVerdict refused(int status, std::string reason) {
  GateVerdict verdict;
  verdict.status = status;
  verdict.reason = std::move(reason);
  return verdict;
}

}  // namespace

namespace {

// The header's fields after its request line, in order; a refusal for a
// line that is not one.
std::optional<GateVerdict> readFields(std::string_view header, std::size_t from,
                                      std::vector<Field>& fields) {
  for (std::size_t at = from; at < header.size();) {
    const std::size_t end = header.find(kLineEnd, at);
    if (end == std::string_view::npos) return refused(kBadRequest, "en-tete invalide");
    const std::string_view line = header.substr(at, end + kLineEnd.size() - at);
    at = end + kLineEnd.size();
    if (line.size() == kLineEnd.size()) break;  // the empty line that ends the header
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
      return refused(kBadRequest, "en-tete invalide : ligne sans nom");
    fields.push_back({line.substr(0, colon),
                      trimmed(line.substr(colon + 1, line.size() - colon - 1 - kLineEnd.size())),
                      line});
  }
  return std::nullopt;
}

std::ptrdiff_t countOf(const std::vector<Field>& fields, std::string_view name) {
  return std::count_if(fields.begin(), fields.end(), [&](const Field& f) { return sameName(f.name, name); });
}

std::string_view valueOf(const std::vector<Field>& fields, std::string_view name) {
  for (const Field& f : fields)
    if (sameName(f.name, name)) return f.value;
  return std::string_view();
}

// A refusal of the fields that frame the body: doubled, compressed,
// chunked otherwise than plainly, of no length, or too long.
std::optional<GateVerdict> framingRefusal(const std::vector<Field>& fields, std::string_view method,
                                          std::size_t mostBodyBytes) {
  // A second Host or Origin would let a check read one and the answer obey the other.
  for (const char* single : {"Host", "Origin", "Content-Length", "Transfer-Encoding"})
    if (countOf(fields, single) > 1)
      return refused(kBadRequest, std::string("en-tete ") + single + " en double");
  if (countOf(fields, "Content-Encoding") && !sameName(valueOf(fields, "Content-Encoding"), "identity"))
    return refused(kUnsupportedCoding, "corps compresse refuse : envoyer le corps tel quel");
  const bool chunked = countOf(fields, "Transfer-Encoding") > 0;
  if (chunked && !sameName(valueOf(fields, "Transfer-Encoding"), "chunked"))
    return refused(kBadRequest, "Transfer-Encoding : seul chunked est pris");
  if (countOf(fields, "Content-Length")) {
    // Both would let two readers of the request see two different bodies.
    if (chunked) return refused(kBadRequest, "Content-Length et Transfer-Encoding ensemble");
    const std::string_view text = valueOf(fields, "Content-Length");
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error == std::errc::result_out_of_range)
      return refused(kTooLarge, "requete trop grande (1 Mio au plus)");
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
      return refused(kBadRequest, "Content-Length invalide");
    if (length > mostBodyBytes) return refused(kTooLarge, "requete trop grande (1 Mio au plus)");
  } else if (method == "POST" && !chunked) {
    return refused(kLengthRequired, "longueur du corps attendue (Content-Length)");
  }
  return std::nullopt;
}

}  // namespace

GateVerdict gateHeader(std::string_view header, std::size_t mostBodyBytes) {
  if (header.find('\0') != std::string_view::npos)
    return refused(kBadRequest, "en-tete invalide : caractere nul");
  const std::size_t firstEnd = header.find(kLineEnd);
  if (firstEnd == std::string_view::npos) return refused(kBadRequest, "requete invalide");
  const std::string_view requestLine = header.substr(0, firstEnd + kLineEnd.size());
  const std::string_view method = requestLine.substr(0, requestLine.find(' '));
  if (method != "GET" && method != "HEAD" && method != "POST")
    return refused(kMethodNotAllowed, "methode non prise en charge (GET, HEAD et POST seulement)");
  std::vector<Field> fields;
  if (std::optional<GateVerdict> refusal = readFields(header, requestLine.size(), fields)) return *refusal;
  if (std::optional<GateVerdict> refusal = framingRefusal(fields, method, mostBodyBytes)) return *refusal;
  GateVerdict verdict;
  verdict.header = requestLine;
  // The page's files are sent whole: no part of one, and no answer built of many.
  for (const Field& f : fields)
    if (!sameName(f.name, "Range") && !sameName(f.name, "If-Range")) verdict.header += f.line;
  verdict.header += kLineEnd;
  return verdict;
}

}  // namespace liaison
