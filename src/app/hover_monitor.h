// The pointer watch that expands the orb when the pointer rests on it and
// collapses the panel when the pointer leaves.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "common/clock.h"
#include "common/rect.h"
#include "common/ticker.h"
#include "platform/window_placement.h"

namespace calventa::app {

class ShellLink;
class WindowModes;

// The hover timing: a cool-down after each transition, the dwell of the
// pointer on the orb and the window rectangle of the previous tick. Its own
// lock guards only these.
class HoverTracker {
 public:
  explicit HoverTracker(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
  // No expansion or collapse for d from now.
  void suspend(std::chrono::milliseconds d);
  void reset();
  bool enabled() const;
  // Starts the dwell on the first call; true once it has lasted long enough.
  bool dwellElapsed();
  // Records r; true when the window moved since the previous tick.
  bool consumeRectMovement(const Rect& r);

 private:
  std::shared_ptr<Clock> clock_;
  mutable std::mutex mu_;
  Rect lastRect_;
  Clock::time_point insideSince_{};
  Clock::time_point cooldownUntil_{};
};

class HoverMonitor {
 public:
  HoverMonitor(WindowModes& modes, ShellLink& link, std::shared_ptr<platform::WindowPlacement> placement)
      : modes_(modes), link_(link), placement_(std::move(placement)) {}
  ~HoverMonitor() { stop(); }

  // Once; a zero period leaves the ticker off so that tests drive poll().
  void start(std::chrono::milliseconds period);
  void stop() { ticker_.stop(); }
  // One tick: the only place the hover rule runs, whatever wakes it.
  void poll();

 private:
  WindowModes& modes_;
  ShellLink& link_;
  std::shared_ptr<platform::WindowPlacement> placement_;
  std::atomic<bool> started_{false};
  PeriodicTask ticker_;
};

}  // namespace calventa::app
