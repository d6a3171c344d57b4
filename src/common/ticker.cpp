#include "common/ticker.h"

#include "common/thread_name.h"
#include "common/thread_reaper.h"

#include <string>

namespace calventa {

bool sleepUnlessStopped(std::stop_token token, std::chrono::milliseconds d) {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  // The predicate never holds, so wait_for's answer says nothing: ask the token.
  (void)cv.wait_for(lock, token, d, [] { return false; });
  return !token.stop_requested();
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

namespace calventa {

void WakeableTicker::start(std::chrono::milliseconds period, std::function<bool()> fn,
                           const char* name) {
  stop();
  {
    std::lock_guard lock(mu_);
    fn_ = std::move(fn);
    awake_ = true;
    woken_ = false;
  }
  if (period.count() <= 0) return;
  std::string label = name ? name : "";
  thread_ = std::jthread([this, period, label](std::stop_token token) {
    nameThisThread(label.empty() ? nullptr : label.c_str());
    run(token, period);
  });
}

void WakeableTicker::wake() {
  std::lock_guard lock(mu_);
  woken_ = true;
  if (!awake_) {
    awake_ = true;
    cv_.notify_all();
  }
}

bool WakeableTicker::awake() const {
  std::lock_guard lock(mu_);
  return awake_;
}

bool WakeableTicker::beginTick() {
  std::lock_guard lock(mu_);
  if (!awake_ || !fn_) return false;
  woken_ = false;
  return true;
}

void WakeableTicker::endTick(bool keepTicking) {
  std::lock_guard lock(mu_);
  awake_ = keepTicking || woken_;
}

bool WakeableTicker::runPending() {
  if (thread_.joinable() || !beginTick()) return false;
  std::function<bool()> fn;
  {
    std::lock_guard lock(mu_);
    fn = fn_;
  }
  endTick(fn());
  return true;
}

void WakeableTicker::run(std::stop_token token, std::chrono::milliseconds period) {
  using steady = std::chrono::steady_clock;
  auto next = steady::now();
  std::function<bool()> fn;
  {
    std::lock_guard lock(mu_);
    fn = fn_;
  }
  while (!token.stop_requested()) {
    {
      std::unique_lock lock(mu_);
      // Asleep: no timeout at all, only a wake or the stop ends the wait.
      if (!cv_.wait(lock, token, [this] { return awake_; })) break;
      // The cadence holds across a sleep: no tick sooner than a period after the last.
      cv_.wait_until(lock, token, next, [] { return false; });
    }
    if (token.stop_requested()) break;
    if (!beginTick()) continue;
    auto began = steady::now();
    endTick(fn());
    next = began + period;
    auto now = steady::now();
    if (next <= now) next = now + period;  // drop the ticks a slow run missed
  }
}

void WakeableTicker::stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    if (thread_.get_id() != std::this_thread::get_id()) thread_.join();
    else joinLater(std::move(thread_));  // stopped from its own tick
  }
}

}  // namespace calventa
