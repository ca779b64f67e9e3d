#include "serve/door.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "serve/answer_headers.h"
#include "serve/plan_server.h"
#include "serve/request_gate.h"

namespace liaison {

namespace {

using Clock = std::chrono::steady_clock;

// How long the door waits between looks at the stop: well under the
// second a stop may take.
constexpr int kSliceMilliseconds = 50;
// A client has this long from its connection to send its whole header; an
// idle or slow one is then closed (a browser sends its header at once).
constexpr auto kHeaderTime = std::chrono::seconds(5);
// The largest header taken: twice httplib's bound on one line
// (CPPHTTPLIB_HEADER_MAX_LENGTH, 8192).
constexpr std::size_t kMostHeaderBytes = 16384;
// After its answer, a connection is read and its bytes dropped for this
// long at most, until its client closes: closing with unread bytes would
// reset it, and the client could lose the answer it has not read yet.
constexpr auto kDrainTime = std::chrono::seconds(2);
// Connections held at once; beyond, new ones wait in the listening
// socket's backlog. Under the 1024 file descriptors of a default limit.
constexpr std::size_t kMostConnections = 768;
// 408 Request Timeout and 431 Request Header Fields Too Large (RFC 9110,
// 15.5.9; RFC 6585, 5).
constexpr int kTimeout = 408;
constexpr int kHeaderTooLarge = 431;

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

std::string statusText(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

// The door's own answer to a request it refuses, as httplib would write it.
std::string refusal(int status, const std::string& reason) {
  const std::string body = errorJson(reason);
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + statusText(status) + "\r\n";
  answer += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n";
  if (status == 405) answer += "Allow: GET, HEAD, POST\r\n";
  for (const AnswerHeader& header : kAnswerHeaders)
    answer += std::string(header.name) + ": " + header.value + "\r\n";
  return answer + "\r\n" + body;
}

// Why an address cannot be listened on, as its user reads it.
std::string bindReason(int error) {
  switch (error) {
    case EADDRINUSE: return "le port est deja pris par un autre programme";
    case EACCES: return "acces refuse (un port sous 1024 demande des droits)";
    case EADDRNOTAVAIL: return "cette adresse n'est pas une adresse de cette machine";
    case EAFNOSUPPORT: return "famille d'adresses non prise en charge par cette machine";
    default: return "erreur du systeme " + std::to_string(error);
  }
}

// A connection whose header is not whole yet.
struct Arriving {
  int fd;
  std::string bytes;
  Clock::time_point deadline;
};

// A connection answered, read until its client closes.
struct Draining {
  int fd;
  Clock::time_point deadline;
};

void startDrain(std::vector<Draining>& draining, int fd) {
  shutdown(fd, SHUT_WR);
  draining.push_back({fd, Clock::now() + kDrainTime});
}

// The refusal, small enough for any socket's buffer, written at once.
void refuse(std::vector<Draining>& draining, int fd, int status, const std::string& reason) {
  const std::string answer = refusal(status, reason);
  [[maybe_unused]] const ssize_t sent = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  startDrain(draining, fd);
}

}  // namespace

Door::~Door() {
  if (listener_ >= 0) close(listener_);
  for (const std::shared_ptr<Connection>& c : working_) close(c->fd);
  for (const int fd : finished_) close(fd);
}

bool Door::bind(const std::string& address, int port, int& bound, std::string& reason) {
  const std::string where = "impossible d'ecouter sur " + address + ":" + std::to_string(port) + " : ";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (address.empty() ||
      getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    reason = where + "adresse inconnue";
    return false;
  }
  const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int error = errno;
  if (fd >= 0) {
    // Reused after a stop, but never shared with a listener still there
    // (no SO_REUSEPORT).
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      error = errno;
      close(fd);
    } else {
      listener_ = fd;
    }
  }
  freeaddrinfo(found);
  if (listener_ < 0) {
    reason = where + bindReason(error);
    return false;
  }
  sockaddr_storage local{};
  socklen_t size = sizeof local;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &size);
  bound = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                            : reinterpret_cast<sockaddr_in&>(local).sin_port);
  return true;
}

void Door::stop() {
  stop_.store(true);
  std::lock_guard<std::mutex> lock(guard_);
  for (const std::shared_ptr<Connection>& c : working_) c->cancel.store(true);
}

void Door::finished(const std::shared_ptr<Connection>& connection) {
  std::lock_guard<std::mutex> lock(guard_);
  std::erase(working_, connection);
  finished_.push_back(connection->fd);
}

bool Door::working() {
  std::lock_guard<std::mutex> lock(guard_);
  return !working_.empty();
}

namespace {

// The door's sockets other than the listener, and one poll's entries: the
// listener, the arriving, the draining, the watched, in that order.
struct Sockets {
  std::vector<Arriving> arriving;
  std::vector<Draining> draining;
  std::vector<std::shared_ptr<Connection>> watched;
  std::vector<pollfd> polled;
  char buffer[1 << 14];
  std::size_t held() const { return arriving.size() + draining.size() + watched.size(); }
};

// What has come of an arriving connection's bytes; false once it closed.
bool readArriving(Arriving& a, short events, char* buffer, std::size_t size) {
  if (!(events & (POLLIN | POLLHUP | POLLERR))) return true;
  const ssize_t got = recv(a.fd, buffer, size, 0);
  if (got > 0) {
    a.bytes.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  return got < 0 && (errno == EAGAIN || errno == EINTR);
}

// Each arriving connection read: closed, kept arriving, refused (drained
// from the next poll on: this one did not see them) or passed, its whole
// header through the gate, in passed.
void sortArriving(Sockets& s, std::size_t& at, Clock::time_point now, std::size_t mostBodyBytes,
                  std::vector<Draining>& refused, std::vector<std::shared_ptr<Connection>>& passed) {
  std::vector<Arriving> stillArriving;
  for (Arriving& a : s.arriving) {
    if (!readArriving(a, s.polled[at++].revents, s.buffer, sizeof s.buffer)) {
      close(a.fd);
      continue;
    }
    const std::size_t end = a.bytes.find(kHeaderEnd);
    if (end == std::string::npos || end + kHeaderEnd.size() > kMostHeaderBytes) {
      if (a.bytes.size() >= kMostHeaderBytes)
        refuse(refused, a.fd, kHeaderTooLarge, "en-tete trop grand");
      else if (now >= a.deadline)
        refuse(refused, a.fd, kTimeout, "en-tete incomplet : delai depasse");
      else
        stillArriving.push_back(std::move(a));
      continue;
    }
    const std::string_view all(a.bytes);
    GateVerdict verdict = gateHeader(all.substr(0, end + kHeaderEnd.size()), mostBodyBytes);
    if (verdict.status != 0) {
      refuse(refused, a.fd, verdict.status, verdict.reason);
      continue;
    }
    passed.push_back(std::make_shared<Connection>(
        a.fd, std::move(verdict.header) + std::string(all.substr(end + kHeaderEnd.size()))));
  }
  s.arriving = std::move(stillArriving);
}

// The draining connections read, each closed once its client closed or
// its time is up.
void drainSome(Sockets& s, std::size_t& at, Clock::time_point now) {
  std::vector<Draining> stillDraining;
  for (Draining& d : s.draining) {
    const short events = s.polled[at++].revents;
    bool open = now < d.deadline;
    if (open && (events & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t got = recv(d.fd, s.buffer, sizeof s.buffer, 0);
      open = got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR));
    }
    if (open)
      stillDraining.push_back(d);
    else
      close(d.fd);
  }
  s.draining = std::move(stillDraining);
}

// New connections while there is room; resting when the system has no
// descriptor or memory for more.
void acceptSome(int listener, Sockets& s, Clock::time_point now, bool& resting) {
  while (s.held() < kMostConnections) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      resting = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
      return;
    }
    // An answer's header and body go out as two writes: not held for
    // the first one's acknowledgement.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    s.arriving.push_back({fd, {}, now + kHeaderTime});
  }
}

}  // namespace

void Door::run(const std::function<void(const std::shared_ptr<Connection>&)>& work) {
  Sockets s;
  // Out of file descriptors, the listener is left for a slice rather than
  // polled again at once.
  bool resting = false;
  while (!stop_.load()) {
    {
      std::lock_guard<std::mutex> lock(guard_);
      for (const int fd : finished_) startDrain(s.draining, fd);
      finished_.clear();
      s.watched.clear();
      for (const std::shared_ptr<Connection>& c : working_)
        if (!c->left.load()) s.watched.push_back(c);
    }
    s.polled.clear();
    const bool room = !resting && s.held() < kMostConnections;
    resting = false;
    s.polled.push_back({room ? listener_ : -1, POLLIN, 0});
    for (const Arriving& a : s.arriving) s.polled.push_back({a.fd, POLLIN, 0});
    for (const Draining& d : s.draining) s.polled.push_back({d.fd, POLLIN, 0});
    for (const std::shared_ptr<Connection>& c : s.watched) s.polled.push_back({c->fd, POLLRDHUP, 0});
    if (poll(s.polled.data(), s.polled.size(), kSliceMilliseconds) < 0 && errno != EINTR) break;
    const Clock::time_point now = Clock::now();
    std::size_t at = 1;
    std::vector<Draining> refused;
    std::vector<std::shared_ptr<Connection>> passed;
    sortArriving(s, at, now, mostBodyBytes_, refused, passed);
    for (const std::shared_ptr<Connection>& connection : passed) {
      {
        std::lock_guard<std::mutex> lock(guard_);
        working_.push_back(connection);
      }
      work(connection);
    }
    drainSome(s, at, now);
    s.draining.insert(s.draining.end(), refused.begin(), refused.end());
    for (const std::shared_ptr<Connection>& c : s.watched)
      if (s.polled[at++].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
        c->left.store(true);
        c->cancel.store(true);
      }
    if (s.polled[0].revents & POLLIN) acceptSome(listener_, s, now, resting);
  }
  for (const Arriving& a : s.arriving) close(a.fd);
  for (const Draining& d : s.draining) close(d.fd);
  std::lock_guard<std::mutex> lock(guard_);
  for (const std::shared_ptr<Connection>& c : working_) c->cancel.store(true);
}

}  // namespace liaison
