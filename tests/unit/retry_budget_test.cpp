// The time a run spends waiting for files another program holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/retry_budget.h"

namespace varnox::toolkit {
namespace {

TEST(RetryBudgetTest, PausesGrowToTwoSecondsAndEndWithTheBudget) {
  RetryBudget budget(10000);
  std::vector<std::uint32_t> pauses;
  for (std::uint32_t retry = 1; const std::uint32_t pause = budget.TakePause(retry); ++retry) pauses.push_back(pause);
  EXPECT_EQ(pauses, (std::vector<std::uint32_t>{100, 200, 400, 800, 1600, 2000, 2000, 2000, 900}));
  // A second wait starts short again, from what the first one left.
  RetryBudget shared(1000);
  EXPECT_EQ(shared.TakePause(3), 400u);
  EXPECT_EQ(shared.TakePause(1), 100u);
  EXPECT_EQ(shared.left(), 500u);
}

}  // namespace
}  // namespace varnox::toolkit
