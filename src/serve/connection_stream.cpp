/*
 * Serves one request's bytes to httplib over a non-blocking socket that it neither opens nor
 * closes. Reads first use up what remains of the connection's head, then go to recv; writes go
 * straight to send. Both wait in ready, which polls in slices so that a raised stop flag ends the
 * wait within about one slice. A stop, an expired deadline and a socket error all reach httplib as
 * -1.
 */
#include "serve/connection_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace liaison {

namespace {

using Clock = std::chrono::steady_clock;

// The slice of a wait between looks at the stop: well under the second a
// stop may take.
constexpr int kSliceMilliseconds = 50;
// The whole body (at most 1 MiB) is read within this time of the header.
constexpr auto kBodyTime = std::chrono::seconds(30);
// A client that takes nothing of its answer for this long is given up.
constexpr auto kWriteStall = std::chrono::seconds(10);

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    port = ntohs(a.sin6_port);
  } else {
    const auto& a = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    port = ntohs(a.sin_port);
  }
  ip = text;
}

}  // namespace

// The read deadline is set once, here, and reads do not renew it: a body trickling in gets 30
// seconds in total. Both references must outlive the stream.
ConnectionStream::ConnectionStream(Connection& connection, const std::atomic<bool>& stopping)
    : connection_(connection), stopping_(stopping), readDeadline_(Clock::now() + kBodyTime) {}

bool ConnectionStream::ready(short events, Clock::time_point deadline) const {
  while (!stopping_.load() && Clock::now() < deadline) {
    pollfd polled{connection_.fd, events, 0};
    const int n = poll(&polled, 1, kSliceMilliseconds);
    if (n > 0) return true;  // ready, or its error for the call to see
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

bool ConnectionStream::is_readable() const {
  return connection_.taken < connection_.head.size() || ready(POLLIN, readDeadline_);
}

bool ConnectionStream::is_writable() const { return !stopping_.load(); }

// One call never mixes the two sources: with 500 bytes in head, 480 taken and a size of 4096, it
// returns 20, and the next call turns to the socket.
ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (connection_.taken < connection_.head.size()) {
    const std::size_t n = std::min(size, connection_.head.size() - connection_.taken);
    std::memcpy(ptr, connection_.head.data() + connection_.taken, n);
    connection_.taken += n;
    return static_cast<ssize_t>(n);
  }
  while (ready(POLLIN, readDeadline_)) {
    const ssize_t got = recv(connection_.fd, ptr, size, 0);
    // Zero means the client closed its sending side.
    if (got >= 0) return got;
    if (errno != EAGAIN && errno != EINTR) return -1;
  }
  return -1;
}

// May send less than size and returns the count sent. Unlike the read deadline, this one starts
// afresh at each wait, so a slow client that keeps taking bytes is not cut off.
ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  while (ready(POLLOUT, Clock::now() + kWriteStall)) {
    // MSG_NOSIGNAL turns a write to a departed client into an error return; SIGPIPE would by
    // default end the whole process.
    const ssize_t sent = send(connection_.fd, ptr, size, MSG_NOSIGNAL);
    if (sent >= 0) return sent;
    if (errno != EAGAIN && errno != EINTR) return -1;
  }
  return -1;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  // On failure, ip and port keep the caller's values.
  if (getpeername(connection_.fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    addressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(connection_.fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    addressOf(address, ip, port);
}

}  // namespace liaison
