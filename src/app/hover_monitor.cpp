// The pointer watch that expands the orb when the pointer rests on it and
// collapses the panel when the pointer leaves.
#include "app/app.h"

namespace calventa::app {

namespace {
constexpr std::chrono::milliseconds kDwell{260};
}  // namespace

void App::startHoverMonitor() {
  bool expected = false;
  if (!hoverMonitorStarted_.compare_exchange_strong(expected, true)) return;
  if (deps_.hoverPollPeriod.count() <= 0) return;
  hoverMonitor_.start(deps_.hoverPollPeriod, [this] { pollHoverState(); });
}

void App::suspendHover(std::chrono::milliseconds d) {
  auto until = deps_.platform.clock->now() + d;
  std::unique_lock lock(stateMu_);
  hoverCooldownUntil_ = until;
}

void App::resetHoverTracking() {
  std::unique_lock lock(stateMu_);
  hoverInsideSince_ = Clock::time_point{};
  lastHoverRect_ = Rect{};
}

bool App::hoverEnabled() {
  auto now = deps_.platform.clock->now();
  std::shared_lock lock(stateMu_);
  return now > hoverCooldownUntil_;
}

bool App::hoverDelayElapsed() {
  auto now = deps_.platform.clock->now();
  std::unique_lock lock(stateMu_);
  if (hoverInsideSince_ != Clock::time_point{}) return now - hoverInsideSince_ >= kDwell;
  hoverInsideSince_ = now;
  return false;
}

bool App::consumeRectMovement(const Rect& r) {
  std::unique_lock lock(stateMu_);
  Rect prev = lastHoverRect_;
  lastHoverRect_ = r;
  return prev.Left != prev.Right && prev.Top != prev.Bottom && !(prev == r);
}

void App::pollHoverState() {
  auto* ctx = ctx_.load();
  if (!ctx || !frontendReady_.load() || animationInProgress_.load()) return;
  // A hidden window has no pointer to follow: the hotkey must find it as it left it.
  if (!ctx->mapped()) return;
  std::string mode;
  {
    std::shared_lock lock(stateMu_);
    mode = viewMode_;
  }
  if (mode == "settings" || !hoverEnabled()) {
    resetHoverTracking();
    return;
  }
  if (!deps_.platform.placement) return;
  auto cursor = deps_.platform.placement->CursorPosition();
  if (!cursor) return;
  Rect win = currentWindowRect();
  if (win.empty()) return;
  Rect target = win;
  if (mode == "orb") {
    double s = currentScale();
    Metrics m = metrics();
    Rect anchor = currentOrbAnchorRect(scaleDimension(m.orbWidth, s),
                                       scaleDimension(m.orbHeight, s), s);
    if (!anchor.empty()) {
      setOrbRect(anchor);
      target = anchor;
    }
  }
  bool moved = consumeRectMovement(win);
  bool inside = target.Left <= cursor->X && cursor->X <= target.Right && target.Top <= cursor->Y &&
                cursor->Y <= target.Bottom;
  if (mode == "orb") {
    if (inside && !moved) {
      if (hoverDelayElapsed()) ExpandOrb();
      return;
    }
    resetHoverTracking();
    return;
  }
  if (mode == "panel") {
    if (!inside && !draggingOut_.load()) CollapsePanel();
  }
}

}  // namespace calventa::app
