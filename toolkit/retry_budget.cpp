#include "toolkit/retry_budget.h"

#include <algorithm>

namespace varnox::toolkit {

std::uint32_t RetryBudget::TakePause(std::uint32_t retry) {
  std::uint32_t pause = kFirstPauseMilliseconds;
  for (std::uint32_t i = 1; i < retry && pause < kLongestPauseMilliseconds; ++i) pause *= 2;
  pause = std::min({pause, kLongestPauseMilliseconds, m_left});
  m_left -= pause;
  return pause;
}

}  // namespace varnox::toolkit
