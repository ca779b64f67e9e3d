// The planner's server's own sockets: the listening one, and every
// connection until its request's header is whole. Only a whole header
// that passes the gate reaches a worker, so idle, slow or refused clients
// hold none; the door answers refusals itself, watches the connections at
// work for their client's leaving, and ends each connection by letting
// its client read the answer before it closes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "serve/connection.h"

namespace liaison {

class Door {
 public:
  explicit Door(std::size_t mostBodyBytes) : mostBodyBytes_(mostBodyBytes) {}
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Listening on address and port (0: a free one), with the port it took;
  // false, with the reason in French, when it cannot.
  bool bind(const std::string& address, int port, int& bound, std::string& reason);
  // Until stop: each connection whose header is whole and passes goes to
  // work; on stop, every connection at work is cancelled.
  void run(const std::function<void(const std::shared_ptr<Connection>&)>& work);
  // From any thread, before or during run.
  void stop();
  const std::atomic<bool>& stopping() const { return stop_; }
  // A worker is done with connection: its answer written, the door ends it.
  void finished(const std::shared_ptr<Connection>& connection);
  // Whether a connection is still at work.
  bool working();

 private:
  std::size_t mostBodyBytes_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex guard_;
  std::vector<std::shared_ptr<Connection>> working_;  // watched for their client's leaving
  std::vector<int> finished_;                         // for the door to end
};

}  // namespace liaison
