// A background task that runs a function on a fixed period until stopped.
// A slow run never piles up ticks: missed ticks are dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace calventa {

class PeriodicTask {
 public:
  PeriodicTask() = default;
  PeriodicTask(const PeriodicTask&) = delete;
  PeriodicTask& operator=(const PeriodicTask&) = delete;
  ~PeriodicTask() { stop(); }

  void start(std::chrono::milliseconds period, std::function<void()> fn);
  // Requests the stop and joins the thread; safe to call more than once.
  void stop();
  bool running() const { return thread_.joinable(); }

 private:
  std::jthread thread_;
};

// Sleeps for d unless the token is stopped first; true when it slept fully.
bool sleepUnlessStopped(std::stop_token token, std::chrono::milliseconds d);

}  // namespace calventa
