#include "app/window_modes.h"

#include "app/shell_geometry.h"
#include "app/shell_link.h"
#include "common/debug_log.h"
#include "common/strings.h"

namespace calventa::app {

namespace {

constexpr int64_t kFirstPlacementMargin = 24;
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
      frame_(link, deps_.placement, geometry_),
      hover_(deps_.clock) {
  // The backend calls on its own thread; the hover thread does the work.
  if (deps_.placement)
    deps_.placement->SetMonitorsChangedHandler([this] {
      monitorsChanged_.store(true);
      hover_.wake();
    });
}

WindowModes::~WindowModes() {
  if (deps_.placement) deps_.placement->SetMonitorsChangedHandler(nullptr);
}

double WindowModes::refreshAdaptiveMetrics(const Rect& r) {
  return geometry_.rescale(deps_.uiSizePercent(), frame_.adaptiveScale(r));
}

WindowModes::PlacedOrb WindowModes::placeOrb(const Rect& where, int64_t defaultMargin, double s) {
  Result<Rect> wa = frame_.workArea(where);
  geometry_.rescale(deps_.uiSizePercent(), frame_.adaptiveScale(wa));
  WindowMetrics m = geometry_.metrics();
  int64_t ow = scaleDimension(m.orbWidth, s), oh = scaleDimension(m.orbHeight, s);
  Rect anchor;
  if (where.empty()) {
    anchor = Rect{40, 180, 40 + ow, 180 + oh};
    auto computed = CalculateDefaultOrbRect([&wa](const Rect&) { return wa; }, ow, oh, defaultMargin);
    if (computed) anchor = *computed;
  } else {
    // At the size of the monitor it is on, the orb keeps the sides nearer
    // that monitor's edges (an orb at the right edge grows to the left).
    anchor = Rect{where.Left, where.Top, where.Left + ow, where.Top + oh};
    if (wa && (where.Left + where.Right) / 2 > (wa->Left + wa->Right) / 2)
      anchor = Rect{where.Right - ow, anchor.Top, where.Right, anchor.Bottom};
    if (wa && (where.Top + where.Bottom) / 2 > (wa->Top + wa->Bottom) / 2)
      anchor = Rect{anchor.Left, where.Bottom - oh, anchor.Right, where.Bottom};
    // Its monitor went away: the nearest place on the one that is left.
    if (wa && OffWorkArea(anchor, *wa)) anchor = MoveInside(anchor, *wa);
  }
  geometry_.setOrbRect(anchor);
  return PlacedOrb{anchor, wa};
}

Rect WindowModes::restoredOrbPlace() {
  if (!deps_.orbPlaces || !deps_.placement) return Rect{};
  auto monitors = deps_.placement->MonitorRects();
  if (!monitors) return Rect{};
  auto place = placeOnMonitors(deps_.orbPlaces->find(OrbPlaces::layoutKey(*monitors)), *monitors);
  return place ? *place : Rect{};
}

void WindowModes::rememberOrbPlace(const Rect& orb) {
  if (!deps_.orbPlaces || !deps_.placement || orb.empty() || settingsProfile()) return;
  auto monitors = deps_.placement->MonitorRects();
  if (!monitors) return;
  Status st = deps_.orbPlaces->remember(OrbPlaces::layoutKey(*monitors), orb);
  if (!st) debugPrintf("keeping the orb's place failed: %s", st.message().c_str());
}

void WindowModes::rememberOrbPlace() {
  if (geometry_.mode() == ViewMode::Orb) {
    Rect now = frame_.orbAnchorRect();
    if (!now.empty()) geometry_.setOrbRect(now);
  }
  rememberOrbPlace(geometry_.orbRect());
}

void WindowModes::settle(std::chrono::milliseconds hoverPause) {
  hover_.suspend(hoverPause);
  hover_.reset();
}

WindowModes::OrbShape WindowModes::currentOrbShape(double scale) const {
  WindowMetrics m = geometry_.metrics();
  return OrbShape{geometry_.view(), m.orbWidth, m.orbHeight, scale};
}

void WindowModes::rememberOrbShape(std::optional<OrbShape> shape) {
  std::lock_guard lock(shapeMu_);
  orbShape_ = std::move(shape);
}

bool WindowModes::orbShapeIs(const OrbShape& shape) const {
  std::lock_guard lock(shapeMu_);
  return orbShape_ && *orbShape_ == shape;
}

void WindowModes::showOrbWindow() {
  auto* shell = link_.ready();
  if (!shell) return;
  TransitionGuard guard(animating_);
  if (!guard.held()) return;
  bool wasShown = shell->mapped();
  settle(kOrbHoverPause);
  shell->show();
  double s = frame_.scale();
  Rect where = geometry_.orbRect();
  if (where.empty()) where = restoredOrbPlace();
  PlacedOrb placed = placeOrb(where, scaleDimension(kFirstPlacementMargin, s), s);
  Rect anchor = placed.anchor;
  WindowFrame::Layout layout =
      frame_.layoutShell(anchor, s, "failed to calculate orb shell layout: %s", placed.workArea);
  Status st = frame_.applyBounds(layout.shell);
  if (!st) {
    link_.warn(strprintf("failed to apply initial orb bounds atomically: %s", st.message().c_str()));
    frame_.moveShell(layout.shell);
  }
  shell->setAlwaysOnTop(true);
  geometry_.setView(ViewMode::Orb, layout.placement, true,
                    unscaleDimension(layout.shell.width(), s),
                    unscaleDimension(layout.shell.height(), s));
  OrbShape shape = currentOrbShape(s);
  if (wasShown && orbShapeIs(shape)) return;
  rememberOrbShape(std::nullopt);
  deps_.sink->emitState();
  pause(kRegionDelay);
  st = frame_.applyOrbRegion();
  if (!st) link_.warn(strprintf("failed to apply initial orb shell region: %s", st.message().c_str()));
  else rememberOrbShape(shape);
}

void WindowModes::ExpandOrb() {
  auto* shell = link_.ready();
  if (!shell) return;
  TransitionGuard guard(animating_);
  if (!guard.held()) return;
  if (geometry_.mode() != ViewMode::Orb) return;
  hover_.releaseKeyboardHold();
  rememberOrbShape(std::nullopt);
  double s = frame_.scale();
  // Where the orb is now (the window may have been dragged); its monitor
  // gives both the metrics and the layout.
  Rect where = frame_.orbAnchorRect();
  if (where.empty()) where = geometry_.orbRect();
  PlacedOrb placed = placeOrb(where, scaleDimension(kExpansionMargin, s), s);
  Rect anchor = placed.anchor;
  rememberOrbPlace(anchor);
  WindowFrame::Layout layout =
      frame_.layoutShell(anchor, s, "failed to calculate panel shell layout: %s", placed.workArea);
  Status st = frame_.applyBounds(layout.shell);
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
  deps_.sink->emitState();
  pause(kRegionDelay);
  st = frame_.applyRectRegion();
  if (!st) link_.warn(strprintf("failed to expand orb shell region: %s", st.message().c_str()));
  shell->setAlwaysOnTop(true);
}

void WindowModes::CollapsePanel() {
  auto* shell = link_.ready();
  if (!shell) return;
  TransitionGuard guard(animating_);
  if (!guard.held()) return;
  if (geometry_.mode() != ViewMode::Panel) return;
  hover_.releaseKeyboardHold();
  Rect w = frame_.currentWindowRect();
  refreshAdaptiveMetrics(w);
  double s = frame_.scale();
  WindowMetrics m = geometry_.metrics();
  WindowView v = geometry_.view();
  Rect orb;
  orb.Left = w.Left + scaleDimension(v.orbLeft, s);
  orb.Top = w.Top + scaleDimension(v.orbTop, s);
  orb.Right = orb.Left + scaleDimension(m.orbWidth, s);
  orb.Bottom = orb.Top + scaleDimension(m.orbHeight, s);
  geometry_.setOrbRect(orb);
  rememberOrbPlace(orb);
  settle(kOrbHoverPause);
  // The page draws the orb where it will stay before the window shrinks. A
  // window of the orb's own size needs no such call (the page's
  // CalventaPrepareCompactOrb is for its tests): the page fills it with the
  // orb from the pushed state and again on every resize.
  shell->runScript(strprintf(
      "window.CalventaPrepareCollapse && window.CalventaPrepareCollapse(%lld, %lld);",
      static_cast<long long>(v.orbLeft), static_cast<long long>(v.orbTop)));
  geometry_.setView(ViewMode::Orb, v.placement, true, v.width, v.height);
  deps_.sink->emitState();
  pause(kRegionDelay);
  Status st = frame_.applyOrbRegion();
  if (!st) link_.warn(strprintf("failed to collapse orb window region: %s", st.message().c_str()));
  else rememberOrbShape(currentOrbShape(s));
  shell->setAlwaysOnTop(true);
}

void WindowModes::showSettingsWindow() {
  auto* shell = link_.ready();
  if (!shell) return;
  rememberOrbShape(std::nullopt);
  hover_.releaseKeyboardHold();
  settle(kSettingsHoverPause);
  Rect r = frame_.currentWindowRect();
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
  Status st = frame_.applyRectRegion();
  if (!st) link_.warn(strprintf("failed to reset settings window region: %s", st.message().c_str()));
  deps_.sink->emitState();
}

void WindowModes::HideWindow() {
  auto* shell = link_.get();
  if (!shell) return;
  rememberOrbShape(std::nullopt);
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

void WindowModes::presentPanel(PanelRequest by) {
  const bool hotkey = by == PanelRequest::Hotkey;
  auto* shell = link_.ready();
  if (!shell || settingsProfile()) return;
  if (geometry_.mode() == ViewMode::Panel) {
    // The hotkey again on the panel in use folds it.
    if (hotkey && shell->mapped() && shell->focused()) {
      CollapsePanel();
      return;
    }
    shell->show();
    shell->setAlwaysOnTop(true);
    if (hotkey) hover_.holdForKeyboard();
    hover_.wake();  // shown again: the pointer may be off it
    return;
  }
  showOrbWindow();
  ExpandOrb();
  // Opened from the keyboard, the pointer may be anywhere: the panel waits
  // for it rather than folding on the first look.
  if (hotkey && geometry_.mode() == ViewMode::Panel) hover_.holdForKeyboard();
}

bool WindowModes::relayoutOrb() {
  if (!link_.ready() || animating_.load() || settingsProfile()) return false;
  showOrbWindow();  // lays the orb out at the new size and emits the state
  return true;
}

void WindowModes::followMonitors() {
  if (!monitorsChanged_.exchange(false)) return;
  auto* shell = link_.ready();
  // A hidden window is placed when it is presented next.
  if (!shell || settingsProfile() || !shell->mapped()) return;
  if (geometry_.mode() == ViewMode::Settings) return;
  Rect orb = frame_.orbAnchorRect();
  if (orb.empty()) orb = geometry_.orbRect();
  if (orb.empty()) return;
  auto wa = frame_.workArea(orb);
  if (!wa || !OffWorkArea(orb, *wa)) return;
  debugPrintf("monitors changed: the orb at %s is off every monitor", orb.str().c_str());
  showOrbWindow();
}

void WindowModes::StartWindowDrag() {
  if (auto* shell = link_.get()) shell->startWindowDrag();
}

}  // namespace calventa::app
