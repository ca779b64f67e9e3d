#include "serve/stop_signals.h"

#include <csignal>
#include <ctime>

#include <signal.h>

namespace liaison {

namespace {

sigset_t stopping() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// How often the waiting thread looks whether the run ended without a
// signal; well under the second a signal's stop may take.
constexpr long kPollNanoseconds = 100'000'000;

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = stopping();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::~StopSignals() {
  done_.store(true);
  if (waiter_.joinable()) waiter_.join();
}

void StopSignals::onSignal(std::function<void()> stop) {
  waiter_ = std::thread([this, stop = std::move(stop)] {
    const sigset_t set = stopping();
    const timespec poll{0, kPollNanoseconds};
    while (!done_.load()) {
      const int signal = sigtimedwait(&set, nullptr, &poll);
      if (signal > 0) {
        received_.store(signal);
        stop();
        return;
      }
    }
  });
}

void StopSignals::endAsSignalled() {
  done_.store(true);
  if (waiter_.joinable()) waiter_.join();
  const int signal = received_.load();
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  const sigset_t set = stopping();
  // Delivered as it is unblocked, with its default action.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
}

}  // namespace liaison
