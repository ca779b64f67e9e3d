// The door's verdict on a raw header: each refusal with its status (RFC
// 9110's), a header let through without Range and If-Range; and the
// answers' coding from a browser's Accept-Encoding.
#include <string>

#include <gtest/gtest.h>

#include "serve/answer_encoding.h"
#include "serve/request_gate.h"

namespace liaison {
namespace {

// Tables of inputs and expected results drive the request gate and the choice of answer coding,
// both called directly on strings. A status of 0 means the header is let through. The tests share
// only this bound of 1048576 bytes, the longest declared body accepted: one byte more gets 413.
constexpr std::size_t kBound = 1 << 20;

TEST(RequestGate, EachHeaderItsVerdict) {
  struct Case {
    const char* what;
    std::string header;
    int status;
  };
  const std::string get = "GET / HTTP/1.1\r\nHost: h\r\n";
  const std::string post = "POST /api/carte HTTP/1.1\r\nHost: h\r\n";
  // A length of digits too long for 64 bits counts as too large (413), while one with a letter or
  // no digits is malformed (400). The NUL is added as a std::string of its own because converting
  // a literal would stop at it.
  const Case cases[] = {
      {"a plain GET", get + "\r\n", 0},
      {"a POST of exactly 1 MiB", post + "Content-Length: 1048576\r\n\r\n", 0},
      {"a POST of 1 MiB and a byte", post + "Content-Length: 1048577\r\n\r\n", 413},
      {"a length past 64 bits", post + "Content-Length: 99999999999999999999999\r\n\r\n", 413},
      {"a chunked POST", post + "Transfer-Encoding: chunked\r\n\r\n", 0},
      {"a POST without a length", post + "\r\n", 411},
      {"a gzip body", post + "Content-Encoding: gzip\r\nContent-Length: 3\r\n\r\n", 415},
      {"an identity body", post + "Content-Encoding: identity\r\nContent-Length: 3\r\n\r\n", 0},
      {"a length and chunked", post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"another transfer coding", post + "Transfer-Encoding: gzip\r\n\r\n", 400},
      {"a length not a number", post + "Content-Length: 12a\r\n\r\n", 400},
      {"an empty length", post + "Content-Length:\r\n\r\n", 400},
      {"two Hosts", get + "host: other\r\n\r\n", 400},
      {"two Origins", get + "Origin: http://a\r\nORIGIN: http://b\r\n\r\n", 400},
      {"a NUL in a value", get + "X-A: a" + std::string(1, '\0') + "b\r\n\r\n", 400},
      {"a line without a name", get + ": x\r\n\r\n", 400},
      {"PUT", "PUT / HTTP/1.1\r\nHost: h\r\n\r\n", 405},
  };
  for (const Case& c : cases) EXPECT_EQ(gateHeader(c.header, kBound).status, c.status) << c.what;
}

TEST(RequestGate, RangesDroppedTheRestKept) {
  const GateVerdict verdict = gateHeader(
      "GET /a.js HTTP/1.1\r\nHost: h\r\nRange: bytes=0-1,2-3\r\nif-range: x\r\nX-B: c\r\n\r\n", kBound);
  EXPECT_EQ(verdict.status, 0);
  // The range lines are matched whatever their case; the others keep their order, and the blank
  // line still ends the header.
  EXPECT_EQ(verdict.header, "GET /a.js HTTP/1.1\r\nHost: h\r\nX-B: c\r\n\r\n");
}

TEST(AnswerEncoding, AcceptEncodingsTheirCoding) {
  struct Case {
    const char* accepted;
    Encoding coding;
  };
  // Zstd wins over gzip when both are accepted, q=0 refuses a coding, and names match whole, so
  // xgzip is not gzip.
  const Case cases[] = {
      {"gzip, deflate, br, zstd", Encoding::Zstd},  // Chromium's
      {"gzip, deflate, br", Encoding::Gzip},
      {"br", Encoding::Identity},
      {"", Encoding::Identity},
      {"GZIP", Encoding::Gzip},
      {"zstd;q=0, gzip;q=0.5", Encoding::Gzip},
      {"gzip;q=0", Encoding::Identity},
      {"xgzip", Encoding::Identity},
  };
  for (const Case& c : cases) EXPECT_EQ(acceptedEncoding(c.accepted), c.coding) << c.accepted;
}

// A charset parameter does not hide a text type. PNG and KMZ are already compressed, so even a
// large one is left alone.
TEST(AnswerEncoding, OnlyTextOfSomeSize) {
  EXPECT_TRUE(worthCompressing("application/json", 100000));
  EXPECT_TRUE(worthCompressing("text/csv; charset=utf-8", 100000));
  EXPECT_FALSE(worthCompressing("application/json", 100));
  EXPECT_FALSE(worthCompressing("image/png", 100000));
  EXPECT_FALSE(worthCompressing("application/vnd.google-earth.kmz", 100000));
}

}  // namespace
}  // namespace liaison
