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

// Ticks that run only while there is something to watch: fn runs at once on
// start and then every period while it answers true; once it answers false
// the thread sleeps until wake(). A wake that arrives while fn runs keeps the
// ticks going, so a change seen too late by one tick is seen by the next.
// Ticks are never closer than one period; a slow run never piles them up.
class WakeableTicker {
 public:
  WakeableTicker() = default;
  WakeableTicker(const WakeableTicker&) = delete;
  WakeableTicker& operator=(const WakeableTicker&) = delete;
  ~WakeableTicker() { stop(); }

  // A zero period starts no thread: runPending() then runs the ticks (tests).
  // name labels the thread for tools that list them (15 characters at most).
  void start(std::chrono::milliseconds period, std::function<bool()> fn, const char* name = nullptr);
  // From any thread, also from inside fn.
  void wake();
  // Whether a tick is due (awake), as opposed to sleeping until a wake.
  bool awake() const;
  // Without a thread: one tick when awake; true when it ran.
  bool runPending();
  // Requests the stop and joins the thread; safe to call more than once.
  void stop();

 private:
  bool beginTick();
  void endTick(bool keepTicking);
  void run(std::stop_token token, std::chrono::milliseconds period);

  mutable std::mutex mu_;
  std::condition_variable_any cv_;
  bool awake_ = false;
  bool woken_ = false;  // a wake since the current tick began
  std::function<bool()> fn_;
  std::jthread thread_;
};

// Sleeps for d unless the token is stopped first; true when it slept fully.
bool sleepUnlessStopped(std::stop_token token, std::chrono::milliseconds d);

}  // namespace calventa
