#include "app/window_modes.h"

#include <cstdlib>

#include "app/shell_geometry.h"
#include "app/shell_link.h"
#include "common/debug_log.h"
#include "common/strings.h"

namespace calventa::app {

namespace {

constexpr int64_t kEdgeInset = 20;
constexpr int64_t kFirstPlacementMargin = 24;
constexpr int64_t kExpansionMargin = 16;
constexpr std::chrono::milliseconds kOrbHoverPause{320};
constexpr std::chrono::milliseconds kExpandHoverPause{360};
constexpr std::chrono::milliseconds kSettingsHoverPause{240};
constexpr std::chrono::milliseconds kRegionDelay{24};
constexpr std::chrono::milliseconds kSettingsDelay{16};

// Takes the transition flag for one transition; releases it on every way out.
class TransitionGuard {
 public:
  explicit TransitionGuard(std::atomic<bool>& flag) : flag_(flag) {
    bool expected = false;
    held_ = flag_.compare_exchange_strong(expected, true);
  }
  ~TransitionGuard() {
    if (held_) flag_.store(false);
  }
  bool held() const { return held_; }

 private:
  std::atomic<bool>& flag_;
  bool held_ = false;
};

}  // namespace

WindowModes::WindowModes(AppMode appMode, const BaseMetrics& base, WindowView initial,
                         ShellLink& link, WindowModesDeps deps)
    : appMode_(appMode),
      link_(link),
      deps_(std::move(deps)),
      geometry_(base, initial),
      hover_(deps_.clock) {}

double WindowModes::currentScale() {
  if (!deps_.placement) return 1.0;
  auto s = deps_.placement->CurrentWindowScale();
  if (!s || *s <= 0) return 1.0;
  return *s;
}

double WindowModes::computeAdaptiveScale(const Rect& r) {
  if (!deps_.placement) return 1.0;
  auto wa = deps_.placement->WorkAreaForRect(r);
  if (!wa) return 1.0;
  double s = currentScale();
  double w = static_cast<double>(wa->width()) / s;
  double h = static_cast<double>(wa->height()) / s;
  if (w <= 0 || h <= 0) return 1.0;
  double a = std::min(w / 1920.0, h / 1040.0);
  return a > 0 ? a : 1.0;
}

double WindowModes::refreshAdaptiveMetrics(const Rect& r) {
  return geometry_.rescale(deps_.uiSizePercent(), computeAdaptiveScale(r));
}

Rect WindowModes::ensureOrbRect(int64_t w, int64_t h, int64_t margin) {
  if (Rect known = geometry_.orbRect(); !known.empty()) return known;
  Rect r{40, 180, 40 + w, 180 + h};
  if (deps_.placement) {
    auto placement = deps_.placement;
    auto computed = CalculateDefaultOrbRect(
        [placement](const Rect& q) { return placement->WorkAreaForRect(q); }, w, h, margin);
    if (computed) r = *computed;
  }
  geometry_.setOrbRect(r);
  return r;
}

Rect WindowModes::orbAnchorRect(int64_t w, int64_t h, double s) {
  Rect win = currentWindowRect();
  if (win.empty()) return Rect{};
  WindowView v = geometry_.view();
  Rect r;
  r.Left = win.Left + scaleDimension(v.orbLeft, s);
  r.Top = win.Top + scaleDimension(v.orbTop, s);
  r.Right = r.Left + w;
  r.Bottom = r.Top + h;
  return r;
}

Rect WindowModes::orbAnchorRect() {
  double s = currentScale();
  WindowMetrics m = geometry_.metrics();
  return orbAnchorRect(scaleDimension(m.orbWidth, s), scaleDimension(m.orbHeight, s), s);
}

Rect WindowModes::currentWindowRect() {
  double s = currentScale();
  WindowView v = geometry_.view();
  WindowMetrics m = geometry_.metrics();
  Rect orb = geometry_.orbRect();
  int64_t cw = scaleDimension(v.width, s), ch = scaleDimension(v.height, s);
  int64_t ow = scaleDimension(m.orbWidth, s), oh = scaleDimension(m.orbHeight, s);
  int64_t ol = scaleDimension(v.orbLeft, s), ot = scaleDimension(v.orbTop, s);
  auto near = [](int64_t real, int64_t expected) {
    return std::llabs(real - expected) <= std::max<int64_t>(6, expected / 40);
  };
  if (deps_.placement) {
    auto real = deps_.placement->CurrentProcessWindowRect();
    if (real && !real->empty()) {
      const Rect& b = *real;
      if (cw > 0 && ch > 0 && near(b.width(), cw) && near(b.height(), ch))
        return Rect{b.Left, b.Top, b.Left + cw, b.Top + ch};
      if (cw > 0 && ch > 0 && ow > 0 && oh > 0 && near(b.width(), ow) && near(b.height(), oh))
        return Rect{b.Left - ol, b.Top - ot, b.Left - ol + cw, b.Top - ot + ch};
      return b;
    }
  }
  if (!orb.empty() && cw > 0 && ch > 0)
    return Rect{orb.Left - ol, orb.Top - ot, orb.Left - ol + cw, orb.Top - ot + ch};
  if (auto* shell = link_.get()) {
    auto b = shell->bounds();
    if (b && !b->empty()) return *b;
  }
  return Rect{};
}

Status WindowModes::applyWindowRect(const Rect& r) {
  Status st = deps_.placement ? deps_.placement->ApplyCurrentWindowBounds(r)
                              : Status(Error("no window placement"));
  if (st) return st;
  if (r.empty()) return errorf("invalid rect: %s", r.str().c_str());
  auto* shell = link_.get();
  if (!shell) return st;
  shell->setPosition(static_cast<int>(r.Left), static_cast<int>(r.Top));
  shell->setSize(static_cast<int>(r.width()), static_cast<int>(r.height()));
  if (!deps_.placement) return Error("no window placement");
  return deps_.placement->RefreshCurrentWindow();
}

Status WindowModes::applyCurrentWindowRectRegion() {
  double s = currentScale();
  WindowView v = geometry_.view();
  int64_t w = scaleDimension(v.width, s), h = scaleDimension(v.height, s);
  if (w <= 0 || h <= 0) {
    Rect r = currentWindowRect();
    if (r.empty()) return errorf("invalid current window rect for region: %s", r.str().c_str());
    w = r.width();
    h = r.height();
  }
  if (!deps_.placement) return Error("no window placement");
  return deps_.placement->ApplyCurrentWindowRectRegion(w, h);
}

Status WindowModes::applyOrbShellRegion() {
  double s = currentScale();
  int64_t e = scaleDimension(kEdgeInset, s);
  WindowView v = geometry_.view();
  WindowMetrics m = geometry_.metrics();
  if (!deps_.placement) return Error("no window placement");
  return deps_.placement->ApplyCurrentWindowEllipseRegion(
      scaleDimension(v.orbLeft, s) - e, scaleDimension(v.orbTop, s) - e,
      scaleDimension(m.orbWidth, s) + 2 * e, scaleDimension(m.orbHeight, s) + 2 * e);
}

WindowModes::ShellLayout WindowModes::layoutShell(const Rect& anchor, double s,
                                                  const char* warning) {
  WindowMetrics m = geometry_.metrics();
  int64_t ow = scaleDimension(m.orbWidth, s), oh = scaleDimension(m.orbHeight, s);
  int64_t pw = scaleDimension(m.panelWidth, s), ph = scaleDimension(m.panelHeight, s);
  int64_t g = scaleDimension(m.panelGap, s);
  int64_t pad = scaleDimension(kEdgeInset, s);
  int64_t margin = scaleDimension(kExpansionMargin, s);
  Result<PanelShellLayout> layout = Error("no window placement");
  if (deps_.placement) {
    auto placement = deps_.placement;
    layout = CalculatePanelShellLayout(
        [placement](const Rect& q) { return placement->WorkAreaForRect(q); }, anchor, ow, oh, pw,
        ph, g, pad, margin);
  }
  PanelShellLayout l;
  if (layout) {
    l = *layout;
  } else {
    link_.warn(strprintf(warning, layout.message().c_str()));
    int64_t dy = (ph - oh) / 2;
    l.shell = Rect{anchor.Right - ow - g - pw, anchor.Top - dy, anchor.Right + pad,
                   anchor.Top - dy + ph};
    l.placement = Placement::Left;
    l.orbOffsetY = dy;
  }
  int64_t orbLeft = l.placement == Placement::Right ? kEdgeInset : m.panelWidth + m.panelGap;
  geometry_.setOrbOffset(orbLeft, unscaleDimension(l.orbOffsetY, s));
  return ShellLayout{l.shell, l.placement};
}

void WindowModes::settle(std::chrono::milliseconds hoverPause) {
  hover_.suspend(hoverPause);
  hover_.reset();
}

void WindowModes::showOrbWindow() {
  auto* shell = link_.ready();
  if (!shell) return;
  TransitionGuard guard(animating_);
  if (!guard.held()) return;
  settle(kOrbHoverPause);
  shell->show();
  refreshAdaptiveMetrics(geometry_.orbRect());
  double s = currentScale();
  WindowMetrics m = geometry_.metrics();
  int64_t ow = scaleDimension(m.orbWidth, s), oh = scaleDimension(m.orbHeight, s);
  Rect anchor = ensureOrbRect(ow, oh, scaleDimension(kFirstPlacementMargin, s));
  ShellLayout layout = layoutShell(anchor, s, "failed to calculate orb shell layout: %s");
  geometry_.setOrbRect(anchor);
  Status st = applyWindowRect(layout.shell);
  if (!st) {
    link_.warn(strprintf("failed to apply initial orb bounds atomically: %s", st.message().c_str()));
    shell->setSize(static_cast<int>(unscaleDimension(layout.shell.width(), s)),
                   static_cast<int>(unscaleDimension(layout.shell.height(), s)));
    shell->setPosition(static_cast<int>(layout.shell.Left), static_cast<int>(layout.shell.Top));
  }
  shell->setAlwaysOnTop(true);
  geometry_.setView(ViewMode::Orb, layout.placement, true,
                    unscaleDimension(layout.shell.width(), s),
                    unscaleDimension(layout.shell.height(), s));
  deps_.emitState();
  pause(kRegionDelay);
  st = applyOrbShellRegion();
  if (!st) link_.warn(strprintf("failed to apply initial orb shell region: %s", st.message().c_str()));
}

void WindowModes::ExpandOrb() {
  auto* shell = link_.ready();
  if (!shell) return;
  TransitionGuard guard(animating_);
  if (!guard.held()) return;
  if (geometry_.mode() != ViewMode::Orb) return;
  refreshAdaptiveMetrics(geometry_.orbRect());
  double s = currentScale();
  WindowMetrics m = geometry_.metrics();
  int64_t ow = scaleDimension(m.orbWidth, s), oh = scaleDimension(m.orbHeight, s);
  Rect anchor = orbAnchorRect(ow, oh, s);
  if (anchor.empty()) anchor = ensureOrbRect(ow, oh, scaleDimension(kExpansionMargin, s));
  geometry_.setOrbRect(anchor);
  ShellLayout layout = layoutShell(anchor, s, "failed to calculate panel shell layout: %s");
  Status st = applyWindowRect(layout.shell);
  if (!st) link_.warn(strprintf("failed to expand orb window bounds: %s", st.message().c_str()));
  std::string line = strprintf("ExpandOrb: anchorRect=%s, shellRect=%s, placement=%s",
                               anchor.str().c_str(), layout.shell.str().c_str(),
                               toString(layout.placement));
  link_.info(line);
  debugPrintf("%s", line.c_str());
  settle(kExpandHoverPause);
  geometry_.setView(ViewMode::Panel, layout.placement, true,
                    unscaleDimension(layout.shell.width(), s),
                    unscaleDimension(layout.shell.height(), s));
  deps_.emitState();
  pause(kRegionDelay);
  st = applyCurrentWindowRectRegion();
  if (!st) link_.warn(strprintf("failed to expand orb shell region: %s", st.message().c_str()));
  shell->setAlwaysOnTop(true);
}

void WindowModes::CollapsePanel() {
  auto* shell = link_.ready();
  if (!shell) return;
  TransitionGuard guard(animating_);
  if (!guard.held()) return;
  if (geometry_.mode() != ViewMode::Panel) return;
  Rect w = currentWindowRect();
  refreshAdaptiveMetrics(w);
  double s = currentScale();
  WindowMetrics m = geometry_.metrics();
  WindowView v = geometry_.view();
  Rect orb;
  orb.Left = w.Left + scaleDimension(v.orbLeft, s);
  orb.Top = w.Top + scaleDimension(v.orbTop, s);
  orb.Right = orb.Left + scaleDimension(m.orbWidth, s);
  orb.Bottom = orb.Top + scaleDimension(m.orbHeight, s);
  geometry_.setOrbRect(orb);
  settle(kOrbHoverPause);
  shell->runScript(strprintf(
      "window.CalventaPrepareCollapse && window.CalventaPrepareCollapse(%lld, %lld);",
      static_cast<long long>(v.orbLeft), static_cast<long long>(v.orbTop)));
  geometry_.setView(ViewMode::Orb, v.placement, true, v.width, v.height);
  deps_.emitState();
  pause(kRegionDelay);
  Status st = applyOrbShellRegion();
  if (!st) link_.warn(strprintf("failed to collapse orb window region: %s", st.message().c_str()));
  shell->setAlwaysOnTop(true);
}

void WindowModes::showSettingsWindow() {
  auto* shell = link_.ready();
  if (!shell) return;
  settle(kSettingsHoverPause);
  Rect r = currentWindowRect();
  if (r.empty()) r = geometry_.orbRect();
  refreshAdaptiveMetrics(r);
  WindowMetrics m = geometry_.metrics();
  Placement placement = geometry_.view().placement;
  geometry_.setView(ViewMode::Settings, placement, true, m.settingsWidth, m.settingsHeight);
  shell->setAlwaysOnTop(false);
  shell->show();
  shell->setSize(static_cast<int>(m.settingsWidth), static_cast<int>(m.settingsHeight));
  pause(kSettingsDelay);
  shell->centre();
  pause(kSettingsDelay);
  Status st = applyCurrentWindowRectRegion();
  if (!st) link_.warn(strprintf("failed to reset settings window region: %s", st.message().c_str()));
  deps_.emitState();
}

void WindowModes::HideWindow() {
  auto* shell = link_.get();
  if (!shell) return;
  if (settingsProfile()) {
    shell->quit();
    return;
  }
  shell->hide();
}

void WindowModes::ReturnToOrb() {
  auto* shell = link_.ready();
  if (!shell) return;
  if (settingsProfile()) {
    shell->quit();
    return;
  }
  showOrbWindow();
}

void WindowModes::presentPanel() {
  auto* shell = link_.ready();
  if (!shell || settingsProfile()) return;
  if (geometry_.mode() == ViewMode::Panel) {
    shell->show();
    shell->setAlwaysOnTop(true);
    return;
  }
  showOrbWindow();
  ExpandOrb();
}

bool WindowModes::relayoutOrb() {
  if (!link_.ready() || animating_.load() || settingsProfile()) return false;
  showOrbWindow();  // lays the orb out at the new size and emits the state
  return true;
}

void WindowModes::StartWindowDrag() {
  if (auto* shell = link_.get()) shell->startWindowDrag();
}

}  // namespace calventa::app
