// The time one run may spend waiting for files that another program holds:
// on-access virus scanners open what was just written or started and keep
// it open for a while. Every wait of the run draws on the same budget, so
// that all of them together never hold the run up for longer.
#pragma once

#include <cstdint>

namespace varnox::toolkit {

class RetryBudget {
 public:
  static constexpr std::uint32_t kFirstPauseMilliseconds = 100;
  static constexpr std::uint32_t kLongestPauseMilliseconds = 2000;

  explicit RetryBudget(std::uint32_t totalMilliseconds) : m_left(totalMilliseconds) {}

  // The pause before try number |retry| + 1 (|retry| counts from 1 within
  // one wait): 100 ms, doubled each time up to 2 s, cut to what is left, and
  // taken from it. Zero once the budget is spent: give up.
  std::uint32_t TakePause(std::uint32_t retry);

  std::uint32_t left() const { return m_left; }

 private:
  std::uint32_t m_left;
};

// Makes |attempt| and makes it again while |isHeld| says that the last try
// met another program's hold and |budget| has time left: |beforePause| (with
// the last result and the retry's number, from 1) then |pause| with the
// milliseconds to wait, between tries. The last try's result.
template <typename Attempt, typename IsHeld, typename BeforePause, typename Pause>
auto RetryWhileHeld(RetryBudget& budget, Attempt attempt, IsHeld isHeld, BeforePause beforePause, Pause pause) {
  auto result = attempt();
  for (std::uint32_t retry = 1; isHeld(result); ++retry) {
    const std::uint32_t milliseconds = budget.TakePause(retry);
    if (milliseconds == 0) break;
    beforePause(result, retry);
    pause(milliseconds);
    result = attempt();
  }
  return result;
}

}  // namespace varnox::toolkit
