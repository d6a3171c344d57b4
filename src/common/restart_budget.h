// How often something that keeps failing is started again: at most limit
// restarts within any window of time, so a fault that recurs at once ends
// in a message instead of a loop. Time is passed in, so tests need no clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace calventa {

class RestartBudget {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  RestartBudget(size_t limit, std::chrono::steady_clock::duration window)
      : limit_(limit), window_(window) {}

  // A failure at now: true when restarting stays within the budget (the
  // restart is counted), false when it would be one too many.
  bool allowRestart(time_point now);

 private:
  const size_t limit_;
  const std::chrono::steady_clock::duration window_;
  std::deque<time_point> restarts_;  // those within the window, oldest first
};

}  // namespace calventa
