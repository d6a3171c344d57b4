#include "common/settle_task.h"

#include <algorithm>

#include "common/thread_reaper.h"

namespace calventa {

void SettleTask::start(Ms quiet, Ms maxWait, std::function<void()> fn) {
  stop();
  {
    std::lock_guard lock(mu_);
    quiet_ = quiet;
    maxWait_ = std::max(quiet, maxWait);
    fn_ = std::move(fn);
    due_.reset();
    limit_.reset();
    active_ = true;
  }
  thread_ = std::jthread([this](std::stop_token token) { loop(token); });
}

void SettleTask::poke() {
  std::lock_guard lock(mu_);
  if (!active_) return;
  auto now = std::chrono::steady_clock::now();
  if (!limit_) limit_ = now + maxWait_;
  due_ = std::min(now + quiet_, *limit_);
  cv_.notify_all();
}

void SettleTask::loop(std::stop_token token) {
  std::unique_lock lock(mu_);
  while (!token.stop_requested()) {
    cv_.wait(lock, token, [this] { return due_.has_value(); });
    if (token.stop_requested()) return;
    // A poke while waiting moves the deadline; wait for the one that holds.
    while (!token.stop_requested() && std::chrono::steady_clock::now() < *due_) {
      TimePoint due = *due_;
      cv_.wait_until(lock, token, due, [this, due] { return *due_ != due; });
    }
    if (token.stop_requested()) return;
    due_.reset();
    limit_.reset();
    auto fn = fn_;
    lock.unlock();
    fn();
    // A job that stopped its own task may have ended its owner too: nothing
    // of the object is touched after that.
    if (token.stop_requested()) return;
    lock.lock();
  }
}

void SettleTask::stop() {
  {
    std::lock_guard lock(mu_);
    active_ = false;
  }
  if (!thread_.joinable()) return;
  thread_.request_stop();
  if (thread_.get_id() != std::this_thread::get_id()) thread_.join();
  else joinLater(std::move(thread_));  // stopped from its own job
}

}  // namespace calventa
