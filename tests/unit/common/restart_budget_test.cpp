#include "common/restart_budget.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace calventa {
namespace {

using namespace std::chrono_literals;

// Failures at these seconds after a start, and whether each may restart.
TEST(RestartBudget, ThreeInAMinute) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> failures;
  } cases[] = {
      {"a crash loop stops at the fourth", {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}}},
      {"spread over time never stops", {{0, true}, {30, true}, {61, true}, {95, true}, {125, true}}},
      {"a calm minute gives the budget back", {{0, true}, {1, true}, {2, true}, {3, false}, {62, true}}},
      {"refusals are not counted", {{0, true}, {1, true}, {2, true}, {30, false}, {61, true}, {62, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RestartBudget budget(3, 1min);
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    for (auto [second, want] : c.failures)
      EXPECT_EQ(budget.allowRestart(start + std::chrono::seconds(second)), want) << "at " << second << " s";
  }
}

}  // namespace
}  // namespace calventa
