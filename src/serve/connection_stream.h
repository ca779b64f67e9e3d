// A connection as httplib reads and writes it: first the bytes the door
// read, then the socket, each wait cut into short slices that give up on
// the server's stop or past a deadline, so that no client holds a worker.
#pragma once

#include <atomic>
#include <chrono>

#include <httplib.h>

#include "serve/connection.h"

namespace liaison {

class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(Connection& connection, const std::atomic<bool>& stopping);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return connection_.fd; }

 private:
  // Whether the socket is ready for events before the deadline and the stop.
  bool ready(short events, std::chrono::steady_clock::time_point deadline) const;

  Connection& connection_;
  const std::atomic<bool>& stopping_;
  std::chrono::steady_clock::time_point readDeadline_;
};

}  // namespace liaison
