#include "app/hover_monitor.h"

#include "app/shell_link.h"
#include "app/window_modes.h"
#include "common/debug_log.h"

namespace calventa::app {

namespace {
constexpr std::chrono::milliseconds kDwell{260};
}  // namespace

void HoverTracker::suspend(std::chrono::milliseconds d) {
  auto until = clock_->now() + d;
  {
    std::lock_guard lock(mu_);
    cooldownUntil_ = until;
  }
  wake();
}

void HoverTracker::reset() {
  std::lock_guard lock(mu_);
  insideSince_ = Clock::time_point{};
  lastRect_ = Rect{};
}

bool HoverTracker::enabled() const {
  auto now = clock_->now();
  std::lock_guard lock(mu_);
  return now > cooldownUntil_;
}

bool HoverTracker::dwellElapsed() {
  auto now = clock_->now();
  std::lock_guard lock(mu_);
  if (insideSince_ != Clock::time_point{}) return now - insideSince_ >= kDwell;
  insideSince_ = now;
  return false;
}

bool HoverTracker::consumeRectMovement(const Rect& r) {
  std::lock_guard lock(mu_);
  Rect prev = lastRect_;
  lastRect_ = r;
  return prev.Left != prev.Right && prev.Top != prev.Bottom && !(prev == r);
}

void HoverTracker::wake() {
  std::lock_guard lock(wakeMu_);
  if (onWake_) onWake_();
}

void HoverTracker::setWakeHandler(std::function<void()> fn) {
  std::lock_guard lock(wakeMu_);
  onWake_ = std::move(fn);
}

void HoverTracker::holdForKeyboard() {
  std::lock_guard lock(mu_);
  hold_ = KeyboardHold::Held;
  // The window may have taken the focus while the panel was being opened.
  heldWithFocus_ = focused_;
}

void HoverTracker::releaseKeyboardHold() {
  std::lock_guard lock(mu_);
  hold_ = KeyboardHold::None;
  heldWithFocus_ = false;
}

HoverTracker::KeyboardHold HoverTracker::keyboardHold() const {
  std::lock_guard lock(mu_);
  return hold_;
}

void HoverTracker::pointerEntered() {
  std::lock_guard lock(mu_);
  hold_ = KeyboardHold::None;
  heldWithFocus_ = false;
}

void HoverTracker::noteFocus(bool focused) {
  {
    std::lock_guard lock(mu_);
    focused_ = focused;
    if (hold_ != KeyboardHold::Held) return;
    if (focused) {
      heldWithFocus_ = true;
      return;
    }
    if (!heldWithFocus_) return;
    hold_ = KeyboardHold::FocusLeft;
  }
  wake();
}

const char* toString(HoverSeen seen) {
  switch (seen) {
    case HoverSeen::Inactive: return "inactive";
    case HoverSeen::Busy: return "busy";
    case HoverSeen::Paused: return "paused";
    case HoverSeen::Unreadable: return "unreadable";
    case HoverSeen::OrbAway: return "orb-away";
    case HoverSeen::OrbMoved: return "orb-moved";
    case HoverSeen::OrbDwelling: return "orb-dwelling";
    case HoverSeen::OrbExpanding: return "orb-expanding";
    case HoverSeen::PanelInside: return "panel-inside";
    case HoverSeen::PanelHeldOpen: return "panel-held-open";
    case HoverSeen::PanelKeyHeld: return "panel-key-held";
    case HoverSeen::PanelLeft: return "panel-left";
  }
  return "?";
}

bool hoverNeedsNextTick(HoverSeen seen) {
  switch (seen) {
    // Each of these ends only by a notice: the pointer moves, a window
    // changes, a transition starts, a drag ends, the window is shown.
    case HoverSeen::Inactive:
    case HoverSeen::OrbAway:
    case HoverSeen::PanelInside:
    case HoverSeen::PanelHeldOpen:
    case HoverSeen::PanelKeyHeld:
      return false;
    // A timing runs (pause, dwell), a transition is under way or was asked
    // for (and may have been dropped), or the reading has to be retried.
    case HoverSeen::Busy:
    case HoverSeen::Paused:
    case HoverSeen::Unreadable:
    case HoverSeen::OrbMoved:
    case HoverSeen::OrbDwelling:
    case HoverSeen::OrbExpanding:
    case HoverSeen::PanelLeft:
      return true;
  }
  return true;
}

HoverMonitor::HoverMonitor(WindowModes& modes, ShellLink& link,
                           std::shared_ptr<platform::WindowPlacement> placement,
                           std::shared_ptr<platform::PointerMotion> motion)
    : modes_(modes), link_(link), placement_(std::move(placement)), motion_(std::move(motion)) {}

HoverMonitor::~HoverMonitor() {
  stop();
  modes_.hover().setWakeHandler(nullptr);
}

void HoverMonitor::start(std::chrono::milliseconds period) {
  bool expected = false;
  if (!started_.compare_exchange_strong(expected, true)) return;
  modes_.hover().setWakeHandler([this] { wake(); });
  Status st = motion_ ? motion_->Start([this] { wake(); }) : Status(Error("no pointer motion notices"));
  if (st) {
    motionStarted_.store(true);
  } else {
    polling_.store(true);
    debugPrintf("hover monitor: %s; polling every %lld ms instead", st.message().c_str(),
                static_cast<long long>(period.count()));
  }
  ticker_.start(period, [this] { return tick(); }, "hover-monitor");
}

void HoverMonitor::stop() {
  // The notices first: none may arrive at a ticker that is gone.
  if (motionStarted_.exchange(false)) motion_->Stop();
  ticker_.stop();
}

bool HoverMonitor::tick() {
  HoverSeen seen = poll();
  return polling_.load() || hoverNeedsNextTick(seen);
}

HoverSeen HoverMonitor::poll() {
  auto* shell = link_.ready();
  if (!shell) return HoverSeen::Inactive;
  if (modes_.animating()) return HoverSeen::Busy;
  modes_.followMonitors();
  // A hidden window has no pointer to follow: the hotkey must find it as it left it.
  if (!shell->mapped()) return HoverSeen::Inactive;
  HoverTracker& hover = modes_.hover();
  ViewMode mode = modes_.geometry().mode();
  if (mode == ViewMode::Settings) {
    hover.reset();
    return HoverSeen::Inactive;
  }
  if (!hover.enabled()) {
    hover.reset();
    return HoverSeen::Paused;
  }
  if (!placement_) return HoverSeen::Inactive;
  auto cursor = placement_->CursorPosition();
  if (!cursor) return HoverSeen::Unreadable;
  Rect win = modes_.frame().currentWindowRect();
  if (win.empty()) return HoverSeen::Unreadable;
  Rect target = win;
  if (mode == ViewMode::Orb) {
    Rect anchor = modes_.frame().orbAnchorRect();
    if (!anchor.empty()) {
      modes_.geometry().setOrbRect(anchor);
      target = anchor;
    }
  }
  bool moved = hover.consumeRectMovement(win);
  bool inside = target.Left <= cursor->X && cursor->X <= target.Right && target.Top <= cursor->Y &&
                cursor->Y <= target.Bottom;
  if (mode == ViewMode::Orb) {
    if (inside && !moved) {
      if (!hover.dwellElapsed()) return HoverSeen::OrbDwelling;
      modes_.ExpandOrb();
      return HoverSeen::OrbExpanding;
    }
    hover.reset();
    return inside ? HoverSeen::OrbMoved : HoverSeen::OrbAway;
  }
  if (mode != ViewMode::Panel) return HoverSeen::Inactive;
  if (inside) {
    hover.pointerEntered();
    return HoverSeen::PanelInside;
  }
  if (modes_.draggingOut()) return HoverSeen::PanelHeldOpen;
  if (hover.keyboardHold() == HoverTracker::KeyboardHold::Held) return HoverSeen::PanelKeyHeld;
  modes_.CollapsePanel();
  return HoverSeen::PanelLeft;
}

}  // namespace calventa::app
