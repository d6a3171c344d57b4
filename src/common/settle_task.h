// Runs a job once activity settles: each poke() starts or extends a quiet
// period and the job runs when one passes without another poke, or at the
// latest maxWait after the first poke of a busy stretch. Between stretches
// the thread waits without a deadline, so nothing wakes while idle.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace calventa {

class SettleTask {
 public:
  using Ms = std::chrono::milliseconds;

  SettleTask() = default;
  SettleTask(const SettleTask&) = delete;
  SettleTask& operator=(const SettleTask&) = delete;
  ~SettleTask() { stop(); }

  // maxWait below quiet is raised to quiet.
  void start(Ms quiet, Ms maxWait, std::function<void()> fn);
  // From any thread; ignored unless started.
  void poke();
  // Joins the thread; a pending run is dropped. Safe to call more than once.
  void stop();
  bool running() const { return thread_.joinable(); }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  void loop(std::stop_token token);

  std::mutex mu_;
  std::condition_variable_any cv_;
  Ms quiet_{0};
  Ms maxWait_{0};
  std::function<void()> fn_;
  std::optional<TimePoint> due_;    // quiet period's end
  std::optional<TimePoint> limit_;  // the latest a busy stretch may defer it
  bool active_ = false;             // pokes count only between start and stop
  std::jthread thread_;
};

}  // namespace calventa
