/*
 * Draws a one-line bar that overwrites itself with a carriage return, reckoning the time left from
 * the steady clock's elapsed time. Calls to update may come as often as the work likes, since it
 * drops those too early or too close together; finish then blanks the line.
 */
#include "session/progress.h"

#include <ostream>
#include <string>

#include "console/format.h"

namespace liaison {

namespace {

constexpr auto kQuiet = std::chrono::seconds(1);              // before the bar shows
constexpr auto kRefresh = std::chrono::milliseconds(200);     // between redraws
constexpr int kBarWidth = 30;

}  // namespace

Progress::Progress(std::ostream& out, bool terminal, std::uint64_t total)
    : out_(out), terminal_(terminal), total_(total) {}

void Progress::update(std::uint64_t done) {
  if (!terminal_ || total_ == 0) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuiet || (visible_ && now - shown_ < kRefresh)) return;
  const double share = static_cast<double>(done) / static_cast<double>(total_);
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // Assumes a constant pace: 10 s elapsed at a share of 0.25 leaves 10 * 0.75 / 0.25 = 30 s.
  const double left = share > 0 ? elapsed * (1 - share) / share : 0;
  // done must not pass total_, or the padding's length, kBarWidth - filled, would go negative.
  const int filled = static_cast<int>(share * kBarWidth);
  out_ << '\r' << "carte : [" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] "
       << format("%3d %%  reste %.0f s  ", static_cast<int>(share * 100), left) << std::flush;
  shown_ = now;
  visible_ = true;
}

void Progress::finish() {
  if (!visible_) return;
  out_ << '\r' << std::string(kBarWidth + 40, ' ') << '\r' << std::flush;
  visible_ = false;
}

}  // namespace liaison
