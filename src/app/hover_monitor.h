// The pointer watch that expands the orb when the pointer rests on it and
// collapses the panel when the pointer leaves.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "common/clock.h"
#include "common/rect.h"
#include "common/ticker.h"
#include "platform/pointer_motion.h"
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
  // No expansion or collapse for d from now; wakes the monitor to see it end.
  void suspend(std::chrono::milliseconds d);
  void reset();
  bool enabled() const;
  // Starts the dwell on the first call; true once it has lasted long enough.
  bool dwellElapsed();
  // Records r; true when the window moved since the previous tick.
  bool consumeRectMovement(const Rect& r);
  // Something the hover rule looks at changed without the pointer moving (a
  // transition, a window shown again, a drag that ended): ticks must run.
  void wake();
  void setWakeHandler(std::function<void()> fn);

  // A panel the keyboard opened is held open until the pointer has been on
  // it (then the hover rule takes over) or the focus went to another window.
  enum class KeyboardHold { None, Held, FocusLeft };
  void holdForKeyboard();
  void releaseKeyboardHold();
  KeyboardHold keyboardHold() const;
  void pointerEntered();
  // Only a focus the held panel had counts as leaving: a window that never
  // got it (a window manager that refused) stays held.
  void noteFocus(bool focused);

 private:
  std::shared_ptr<Clock> clock_;
  mutable std::mutex mu_;
  Rect lastRect_;
  Clock::time_point insideSince_{};
  Clock::time_point cooldownUntil_{};
  KeyboardHold hold_ = KeyboardHold::None;
  bool heldWithFocus_ = false;
  bool focused_ = false;
  std::mutex wakeMu_;  // held while the handler runs, so clearing it waits for the call
  std::function<void()> onWake_;
};

// What one tick found, which decides whether the next tick can matter.
enum class HoverSeen {
  Inactive,      // no page, hidden window, settings view or no placement: no rule applies
  Busy,          // a transition is running
  Paused,        // the pause after a transition is not over
  Unreadable,    // the cursor or the window could not be read; the next tick retries
  OrbAway,       // orb mode, pointer off the orb's square
  OrbMoved,      // orb mode, pointer on the orb but the window moved: the dwell starts next tick
  OrbDwelling,   // orb mode, the dwell runs
  OrbExpanding,  // orb mode, the dwell is over and the expansion was asked for
  PanelInside,   // panel mode, pointer on the window
  PanelHeldOpen, // panel mode, pointer off the window while an item is dragged out
  PanelKeyHeld,  // panel mode, opened from the keyboard, pointer not on it yet
  PanelLeft,     // panel mode, pointer off the window: the collapse was asked for
};

const char* toString(HoverSeen seen);

// Whether one more tick, with nothing moving in between, could expand,
// collapse or carry on a timing. When not, the monitor sleeps until the
// pointer moves, a window changes or a transition wakes it.
bool hoverNeedsNextTick(HoverSeen seen);

class HoverMonitor {
 public:
  HoverMonitor(WindowModes& modes, ShellLink& link, std::shared_ptr<platform::WindowPlacement> placement,
               std::shared_ptr<platform::PointerMotion> motion);
  ~HoverMonitor();

  // Once. Ticks run every period while something can happen, woken by the
  // pointer notices; without notices they run every period throughout. A zero
  // period starts no thread so that tests drive the ticks (runDueTick, poll).
  void start(std::chrono::milliseconds period);
  void stop();
  // One tick: the only place the hover rule runs, whatever wakes it.
  HoverSeen poll();
  // The pointer moved or a window changed.
  void wake() { ticker_.wake(); }
  // Whether a tick is due; false while the monitor sleeps.
  bool awake() const { return ticker_.awake(); }
  // Without a thread (zero period): one tick when due; true when it ran.
  bool runDueTick() { return ticker_.runPending(); }
  // No pointer notices: every period polls, as a blind ticker would.
  bool polling() const { return polling_.load(); }

 private:
  bool tick();

  WindowModes& modes_;
  ShellLink& link_;
  std::shared_ptr<platform::WindowPlacement> placement_;
  std::shared_ptr<platform::PointerMotion> motion_;
  std::atomic<bool> started_{false};
  std::atomic<bool> polling_{false};
  std::atomic<bool> motionStarted_{false};
  WakeableTicker ticker_;
};

}  // namespace calventa::app
