#include "common/ticker.h"

#include "common/thread_reaper.h"

namespace calventa {

bool sleepUnlessStopped(std::stop_token token, std::chrono::milliseconds d) {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  return !cv.wait_for(lock, token, d, [] { return false; });
}

void PeriodicTask::start(std::chrono::milliseconds period, std::function<void()> fn) {
  stop();
  thread_ = std::jthread([period, fn = std::move(fn)](std::stop_token token) {
    auto next = std::chrono::steady_clock::now() + period;
    std::mutex mu;
    std::condition_variable_any cv;
    while (!token.stop_requested()) {
      {
        std::unique_lock lock(mu);
        if (cv.wait_until(lock, token, next, [] { return false; })) break;
      }
      if (token.stop_requested()) break;
      fn();
      next += period;
      auto now = std::chrono::steady_clock::now();
      if (next <= now) next = now + period;  // drop the ticks a slow run missed
    }
  });
}

void PeriodicTask::stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    if (thread_.get_id() != std::this_thread::get_id()) thread_.join();
    else joinLater(std::move(thread_));  // stopped from its own tick
  }
}

}  // namespace calventa
