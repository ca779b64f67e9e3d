// The headers every answer of the planner's server carries, whoever
// writes it (the routes, httplib's own statuses, the door's refusals).
#pragma once

namespace liaison {

// The page runs only its own scripts and styles and reaches only this
// server; its pictures come as data: and blob: URLs. No other site may
// frame it (clickjacking).
constexpr const char* kPagePolicy =
    "default-src 'self'; img-src 'self' data: blob:; frame-ancestors 'none'";
// An answer of the API is data: it runs nothing and no one frames it.
constexpr const char* kDataPolicy = "default-src 'none'; frame-ancestors 'none'";

struct AnswerHeader {
  const char* name;
  const char* value;
};

// Each answer's, where it set none of its own (the page's files set their
// policy and their cache): nothing of it is kept, framed or sniffed.
constexpr AnswerHeader kAnswerHeaders[] = {{"Content-Security-Policy", kDataPolicy},
                                           {"X-Frame-Options", "DENY"},
                                           {"X-Content-Type-Options", "nosniff"},
                                           {"Cache-Control", "no-store"}};

}  // namespace liaison
