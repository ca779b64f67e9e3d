// The planner's HTTP side: its page (src/serve/page/) and its API, behind
// the guards of a server that anyone on the machine may reach (the Host
// against DNS rebinding, the Origin of every POST, bounded bodies, a door
// that no idle or slow client holds).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace liaison {

// An answer of the API: its status and its JSON body or, for a download
// (a status of 200 with a file name), the file's bytes and their type.
struct PlanAnswer {
  PlanAnswer(int status_ = 200, std::string json_ = {}) : status(status_), json(std::move(json_)) {}
  static PlanAnswer attachment(std::string bytes, std::string contentType, std::string fileName) {
    PlanAnswer file(200, std::move(bytes));
    file.contentType = std::move(contentType);
    file.fileName = std::move(fileName);
    return file;
  }
  int status;
  std::string json;         // or the file's bytes
  std::string contentType;  // with the file: its media type
  std::string fileName;     // of an attachment
  std::string command;      // with a map's file: the command line that writes it
};

// What the API computes; the server keeps no one's state.
struct Planner {
  std::function<std::string()> state;  // GET /api/etat
  // POST /api/carte and POST /api/telecharger. cancel turns true when the
  // client has gone, a newer request of the same page came or the server
  // stops; the run looks at it before each row and then returns at once
  // (its answer is dropped).
  std::function<PlanAnswer(const std::string& body, const std::atomic<bool>& cancel)> map;
  std::function<PlanAnswer(const std::string& body)> cell;  // POST /api/cellule
  std::function<PlanAnswer(const std::string& body)> position;  // POST /api/position
  std::function<PlanAnswer(const std::string& body, const std::atomic<bool>& cancel)> download;
};

constexpr std::size_t kMostBodyBytes = 1 << 20;  // 1 MiB

// Whether an address is this machine's loopback (localhost, 127.0.0.0/8,
// ::1), which only its own users reach.
bool loopbackAddress(const std::string& address);
// An address as a URL's host names it: an IPv6 address in brackets.
std::string hostName(const std::string& address);

// {"erreur": message}
std::string errorJson(const std::string& message);
// Bytes as base64 (RFC 4648), as JSON carries a picture.
std::string base64(const std::string& bytes);

class PlanServer {
 public:
  explicit PlanServer(Planner planner);
  ~PlanServer();
  PlanServer(const PlanServer&) = delete;
  PlanServer& operator=(const PlanServer&) = delete;

  // Bound to address and port (0: a free one); false, with the reason,
  // when it cannot be.
  bool bind(const std::string& address, int port, std::string& reason);
  int port() const { return port_; }
  // Answers until stop; returns when every request has ended.
  void listen();
  // From any thread, even before listen (which then returns at once).
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace liaison
