// SIGINT and SIGTERM for a server: taken by a thread of their own, which
// stops it, and the run then ends as the signal alone would have ended it.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace liaison {

class StopSignals {
 public:
  // Before any other thread starts, so that none of them takes the signals.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // stop called on the waiting thread when a signal comes.
  void onSignal(std::function<void()> stop);
  // After the server stopped: the signal's own end, when one came.
  void endAsSignalled();

 private:
  std::atomic<bool> done_{false};
  std::atomic<int> received_{0};
  std::thread waiter_;
};

}  // namespace liaison
