// One client's connection to the planner's server: one request, read by
// the door up to its header's end, then handed to a worker.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>

namespace liaison {

struct Connection {
  Connection(int fd_, std::string head_) : fd(fd_), head(std::move(head_)) {}
  const int fd;  // owned by the door, which alone closes it
  // What the door read: the header, as the worker is to read it, and the
  // first bytes of the body.
  std::string head;
  std::size_t taken = 0;  // of head, what the worker has read
  // The work for it stops: its client left, a newer request of its page
  // came, or the server stops.
  std::atomic<bool> cancel{false};
  std::atomic<bool> superseded{false};  // a newer request of its page came
  std::atomic<bool> left{false};        // its client closed or reset it
  std::string acceptEncoding;           // its request's, kept from httplib
};

}  // namespace liaison
