#include "app/hover_monitor.h"

#include "app/shell_link.h"
#include "app/window_modes.h"

namespace calventa::app {

namespace {
constexpr std::chrono::milliseconds kDwell{260};
}  // namespace

void HoverTracker::suspend(std::chrono::milliseconds d) {
  auto until = clock_->now() + d;
  std::lock_guard lock(mu_);
  cooldownUntil_ = until;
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

void HoverMonitor::start(std::chrono::milliseconds period) {
  bool expected = false;
  if (!started_.compare_exchange_strong(expected, true)) return;
  if (period.count() <= 0) return;
  ticker_.start(period, [this] { poll(); });
}

void HoverMonitor::poll() {
  auto* shell = link_.ready();
  if (!shell || modes_.animating()) return;
  // A hidden window has no pointer to follow: the hotkey must find it as it left it.
  if (!shell->mapped()) return;
  HoverTracker& hover = modes_.hover();
  ViewMode mode = modes_.geometry().mode();
  if (mode == ViewMode::Settings || !hover.enabled()) {
    hover.reset();
    return;
  }
  if (!placement_) return;
  auto cursor = placement_->CursorPosition();
  if (!cursor) return;
  Rect win = modes_.frame().currentWindowRect();
  if (win.empty()) return;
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
      if (hover.dwellElapsed()) modes_.ExpandOrb();
      return;
    }
    hover.reset();
    return;
  }
  if (mode == ViewMode::Panel && !inside && !modes_.draggingOut()) modes_.CollapsePanel();
}

}  // namespace calventa::app
