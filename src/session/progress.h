// A progress bar with the time left, on a terminal, for work that takes
// more than about a second; nothing otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>

namespace liaison {

class Progress {
 public:
  Progress(std::ostream& out, bool terminal, std::uint64_t total);
  void update(std::uint64_t done);
  // Clears the bar, if it was shown.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& out_;
  bool terminal_;
  std::uint64_t total_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point shown_{};
  bool visible_ = false;
};

}  // namespace liaison
