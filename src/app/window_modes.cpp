// The one window's three shapes: the clipped orb, the expanded panel and the
// centred settings view, and the transitions between them.
#include <cmath>

#include "app/app.h"
#include "app/shell_geometry.h"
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

double effectiveScale(double s) { return s <= 0 ? 1.0 : s; }

int64_t roundHalfAway(double v) {
  double r = std::round(v);  // std::round rounds halves away from zero
  return r < 0 ? 0 : static_cast<int64_t>(r);
}

// Takes animationInProgress for one transition; releases it on every way out.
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

int64_t scaleDimension(int64_t v, double s) {
  return roundHalfAway(static_cast<double>(v) * effectiveScale(s));
}

int64_t unscaleDimension(int64_t v, double s) {
  return roundHalfAway(static_cast<double>(v) / effectiveScale(s));
}

void App::pause(std::chrono::milliseconds d) { deps_.platform.clock->sleepFor(d); }

double App::currentScale() {
  if (!deps_.platform.placement) return 1.0;
  auto s = deps_.platform.placement->CurrentWindowScale();
  if (!s || *s <= 0) return 1.0;
  return *s;
}

double App::computeAdaptiveScale(const Rect& r) {
  if (!deps_.platform.placement) return 1.0;
  auto wa = deps_.platform.placement->WorkAreaForRect(r);
  if (!wa) return 1.0;
  double s = currentScale();
  double w = static_cast<double>(wa->width()) / s;
  double h = static_cast<double>(wa->height()) / s;
  if (w <= 0 || h <= 0) return 1.0;
  double a = std::min(w / 1920.0, h / 1040.0);
  return a > 0 ? a : 1.0;
}

double App::refreshAdaptiveMetrics(const Rect& r) {
  double a = computeAdaptiveScale(r);
  std::unique_lock lock(stateMu_);
  double u = static_cast<double>(clampUISizePercent(uiSizePercent_)) / 100.0 * a;
  orbWidth_ = std::max<int64_t>(1, scaleDimension(baseOrbWidth_, u));
  orbHeight_ = std::max<int64_t>(1, scaleDimension(baseOrbHeight_, u));
  panelWidth_ = std::max<int64_t>(1, scaleDimension(basePanelWidth_, u));
  panelHeight_ = std::max<int64_t>(1, scaleDimension(basePanelHeight_, u));
  panelGap_ = std::max<int64_t>(1, scaleDimension(basePanelGap_, u));
  settingsWidth_ = baseSettingsWidth_;
  settingsHeight_ = baseSettingsHeight_;
  return u;
}

void App::setOrbRect(const Rect& r) {
  std::unique_lock lock(stateMu_);
  orbRect_ = r;
}

void App::setOrbOffset(int64_t left, int64_t top) {
  std::unique_lock lock(stateMu_);
  orbLeft_ = std::max<int64_t>(0, left);
  orbTop_ = std::max<int64_t>(0, top);
}

Rect App::ensureOrbRect(int64_t w, int64_t h, int64_t margin) {
  {
    std::shared_lock lock(stateMu_);
    if (!orbRect_.empty()) return orbRect_;
  }
  Rect r{40, 180, 40 + w, 180 + h};
  if (deps_.platform.placement) {
    auto placement = deps_.platform.placement;
    auto computed = CalculateDefaultOrbRect(
        [placement](const Rect& q) { return placement->WorkAreaForRect(q); }, w, h, margin);
    if (computed) r = *computed;
  }
  setOrbRect(r);
  return r;
}

Rect App::currentOrbAnchorRect(int64_t w, int64_t h, double s) {
  Rect win = currentWindowRect();
  if (win.empty()) return Rect{};
  int64_t ol, ot;
  {
    std::shared_lock lock(stateMu_);
    ol = orbLeft_;
    ot = orbTop_;
  }
  Rect r;
  r.Left = win.Left + scaleDimension(ol, s);
  r.Top = win.Top + scaleDimension(ot, s);
  r.Right = r.Left + w;
  r.Bottom = r.Top + h;
  return r;
}

Rect App::currentWindowRect() {
  double s = currentScale();
  int64_t cw, ch, ow, oh, ol, ot;
  Rect orb;
  {
    std::shared_lock lock(stateMu_);
    cw = scaleDimension(currentWidth_, s);
    ch = scaleDimension(currentHeight_, s);
    ow = scaleDimension(orbWidth_, s);
    oh = scaleDimension(orbHeight_, s);
    ol = scaleDimension(orbLeft_, s);
    ot = scaleDimension(orbTop_, s);
    orb = orbRect_;
  }
  auto near = [](int64_t real, int64_t expected) {
    return std::llabs(real - expected) <= std::max<int64_t>(6, expected / 40);
  };
  if (deps_.platform.placement) {
    auto real = deps_.platform.placement->CurrentProcessWindowRect();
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
  if (auto* ctx = ctx_.load()) {
    auto b = ctx->bounds();
    if (b && !b->empty()) return *b;
  }
  return Rect{};
}

Status App::applyWindowRect(const Rect& r) {
  Status st = deps_.platform.placement ? deps_.platform.placement->ApplyCurrentWindowBounds(r)
                                       : Status(Error("no window placement"));
  if (st) return st;
  if (r.empty()) return errorf("invalid rect: %s", r.str().c_str());
  auto* ctx = ctx_.load();
  if (!ctx) return st;
  ctx->setPosition(static_cast<int>(r.Left), static_cast<int>(r.Top));
  ctx->setSize(static_cast<int>(r.width()), static_cast<int>(r.height()));
  if (!deps_.platform.placement) return Error("no window placement");
  return deps_.platform.placement->RefreshCurrentWindow();
}

Status App::applyCurrentWindowRectRegion() {
  double s = currentScale();
  int64_t w, h;
  {
    std::shared_lock lock(stateMu_);
    w = scaleDimension(currentWidth_, s);
    h = scaleDimension(currentHeight_, s);
  }
  if (w <= 0 || h <= 0) {
    Rect r = currentWindowRect();
    if (r.empty()) return errorf("invalid current window rect for region: %s", r.str().c_str());
    w = r.width();
    h = r.height();
  }
  if (!deps_.platform.placement) return Error("no window placement");
  return deps_.platform.placement->ApplyCurrentWindowRectRegion(w, h);
}

Status App::applyOrbShellRegion() {
  double s = currentScale();
  int64_t e = scaleDimension(kEdgeInset, s);
  int64_t ol, ot, ow, oh;
  {
    std::shared_lock lock(stateMu_);
    ol = orbLeft_;
    ot = orbTop_;
    ow = orbWidth_;
    oh = orbHeight_;
  }
  if (!deps_.platform.placement) return Error("no window placement");
  return deps_.platform.placement->ApplyCurrentWindowEllipseRegion(
      scaleDimension(ol, s) - e, scaleDimension(ot, s) - e, scaleDimension(ow, s) + 2 * e,
      scaleDimension(oh, s) + 2 * e);
}

App::ShellLayout App::layoutShell(const Rect& anchor, double s, const char* warning) {
  int64_t ow, oh, pw, ph, g, panelWidthLogical, panelGapLogical;
  {
    std::shared_lock lock(stateMu_);
    ow = scaleDimension(orbWidth_, s);
    oh = scaleDimension(orbHeight_, s);
    pw = scaleDimension(panelWidth_, s);
    ph = scaleDimension(panelHeight_, s);
    g = scaleDimension(panelGap_, s);
    panelWidthLogical = panelWidth_;
    panelGapLogical = panelGap_;
  }
  int64_t pad = scaleDimension(kEdgeInset, s);
  int64_t margin = scaleDimension(kExpansionMargin, s);
  Result<PanelShellLayout> layout = Error("no window placement");
  if (deps_.platform.placement) {
    auto placement = deps_.platform.placement;
    layout = CalculatePanelShellLayout(
        [placement](const Rect& q) { return placement->WorkAreaForRect(q); }, anchor, ow, oh, pw,
        ph, g, pad, margin);
  }
  PanelShellLayout l;
  if (layout) {
    l = *layout;
  } else {
    logWarning(strprintf(warning, layout.message().c_str()));
    int64_t dy = (ph - oh) / 2;
    l.shell = Rect{anchor.Right - ow - g - pw, anchor.Top - dy, anchor.Right + pad,
                   anchor.Top - dy + ph};
    l.placement = "left";
    l.orbOffsetY = dy;
  }
  int64_t orbLeft = l.placement == "right" ? kEdgeInset : panelWidthLogical + panelGapLogical;
  setOrbOffset(orbLeft, unscaleDimension(l.orbOffsetY, s));
  return ShellLayout{l.shell, l.placement};
}

void App::showOrbWindow() {
  auto* ctx = ctx_.load();
  if (!ctx || !frontendReady_.load()) return;
  TransitionGuard guard(animationInProgress_);
  if (!guard.held()) return;
  suspendHover(kOrbHoverPause);
  resetHoverTracking();
  ctx->show();
  Rect orb;
  {
    std::shared_lock lock(stateMu_);
    orb = orbRect_;
  }
  refreshAdaptiveMetrics(orb);
  double s = currentScale();
  Metrics m = metrics();
  int64_t ow = scaleDimension(m.orbWidth, s), oh = scaleDimension(m.orbHeight, s);
  Rect anchor = ensureOrbRect(ow, oh, scaleDimension(kFirstPlacementMargin, s));
  ShellLayout layout = layoutShell(anchor, s, "failed to calculate orb shell layout: %s");
  setOrbRect(anchor);
  Status st = applyWindowRect(layout.shell);
  if (!st) {
    logWarning(strprintf("failed to apply initial orb bounds atomically: %s", st.message().c_str()));
    ctx->setSize(static_cast<int>(unscaleDimension(layout.shell.width(), s)),
                 static_cast<int>(unscaleDimension(layout.shell.height(), s)));
    ctx->setPosition(static_cast<int>(layout.shell.Left), static_cast<int>(layout.shell.Top));
  }
  ctx->setAlwaysOnTop(true);
  setWindowState("orb", layout.placement, true, unscaleDimension(layout.shell.width(), s),
                 unscaleDimension(layout.shell.height(), s));
  emitState();
  pause(kRegionDelay);
  st = applyOrbShellRegion();
  if (!st) logWarning(strprintf("failed to apply initial orb shell region: %s", st.message().c_str()));
}

void App::ExpandOrb() {
  auto* ctx = ctx_.load();
  if (!ctx || !frontendReady_.load()) return;
  TransitionGuard guard(animationInProgress_);
  if (!guard.held()) return;
  Rect orb;
  {
    std::shared_lock lock(stateMu_);
    if (viewMode_ != "orb") return;
    orb = orbRect_;
  }
  refreshAdaptiveMetrics(orb);
  double s = currentScale();
  Metrics m = metrics();
  int64_t ow = scaleDimension(m.orbWidth, s), oh = scaleDimension(m.orbHeight, s);
  Rect anchor = currentOrbAnchorRect(ow, oh, s);
  if (anchor.empty()) anchor = ensureOrbRect(ow, oh, scaleDimension(kExpansionMargin, s));
  setOrbRect(anchor);
  ShellLayout layout = layoutShell(anchor, s, "failed to calculate panel shell layout: %s");
  Status st = applyWindowRect(layout.shell);
  if (!st) logWarning(strprintf("failed to expand orb window bounds: %s", st.message().c_str()));
  std::string line = strprintf("ExpandOrb: anchorRect=%s, shellRect=%s, placement=%s",
                               anchor.str().c_str(), layout.shell.str().c_str(),
                               layout.placement.c_str());
  logInfo(line);
  debugPrintf("%s", line.c_str());
  suspendHover(kExpandHoverPause);
  resetHoverTracking();
  setWindowState("panel", layout.placement, true, unscaleDimension(layout.shell.width(), s),
                 unscaleDimension(layout.shell.height(), s));
  emitState();
  pause(kRegionDelay);
  st = applyCurrentWindowRectRegion();
  if (!st) logWarning(strprintf("failed to expand orb shell region: %s", st.message().c_str()));
  ctx->setAlwaysOnTop(true);
}

void App::CollapsePanel() {
  auto* ctx = ctx_.load();
  if (!ctx || !frontendReady_.load()) return;
  TransitionGuard guard(animationInProgress_);
  if (!guard.held()) return;
  {
    std::shared_lock lock(stateMu_);
    if (viewMode_ != "panel") return;
  }
  Rect w = currentWindowRect();
  refreshAdaptiveMetrics(w);
  double s = currentScale();
  int64_t ow, oh, ol, ot, cw, ch;
  std::string placement;
  {
    std::shared_lock lock(stateMu_);
    ow = orbWidth_;
    oh = orbHeight_;
    ol = orbLeft_;
    ot = orbTop_;
    placement = panelPlacement_;
    cw = currentWidth_;
    ch = currentHeight_;
  }
  Rect orb;
  orb.Left = w.Left + scaleDimension(ol, s);
  orb.Top = w.Top + scaleDimension(ot, s);
  orb.Right = orb.Left + scaleDimension(ow, s);
  orb.Bottom = orb.Top + scaleDimension(oh, s);
  setOrbRect(orb);
  suspendHover(kOrbHoverPause);
  resetHoverTracking();
  ctx->runScript(strprintf(
      "window.CalventaPrepareCollapse && window.CalventaPrepareCollapse(%lld, %lld);",
      static_cast<long long>(ol), static_cast<long long>(ot)));
  setWindowState("orb", placement, true, cw, ch);
  emitState();
  pause(kRegionDelay);
  Status st = applyOrbShellRegion();
  if (!st) logWarning(strprintf("failed to collapse orb window region: %s", st.message().c_str()));
  ctx->setAlwaysOnTop(true);
}

void App::showSettingsWindow() {
  auto* ctx = ctx_.load();
  if (!ctx || !frontendReady_.load()) return;
  suspendHover(kSettingsHoverPause);
  resetHoverTracking();
  Rect r = currentWindowRect();
  if (r.empty()) {
    std::shared_lock lock(stateMu_);
    r = orbRect_;
  }
  refreshAdaptiveMetrics(r);
  std::string placement;
  int64_t sw, sh;
  {
    std::shared_lock lock(stateMu_);
    placement = panelPlacement_;
    sw = settingsWidth_;
    sh = settingsHeight_;
  }
  setWindowState("settings", placement, true, sw, sh);
  ctx->setAlwaysOnTop(false);
  ctx->show();
  ctx->setSize(static_cast<int>(sw), static_cast<int>(sh));
  pause(kSettingsDelay);
  ctx->centre();
  pause(kSettingsDelay);
  Status st = applyCurrentWindowRectRegion();
  if (!st) logWarning(strprintf("failed to reset settings window region: %s", st.message().c_str()));
  emitState();
}

void App::HideWindow() {
  auto* ctx = ctx_.load();
  if (!ctx) return;
  if (isSettingsProfile()) {
    ctx->quit();
    return;
  }
  ctx->hide();
}

void App::ReturnToOrb() {
  auto* ctx = ctx_.load();
  if (!ctx || !frontendReady_.load()) return;
  if (isSettingsProfile()) {
    ctx->quit();
    return;
  }
  showOrbWindow();
}

void App::SetDraggingOut(bool dragging) { draggingOut_.store(dragging); }

void App::StartWindowDrag() {
  if (auto* ctx = ctx_.load()) ctx->startWindowDrag();
}

Status App::OpenSettingsWindow() {
  if (isSettingsProfile()) return Status::Ok();
  return launchSettingsWindow();
}

Status App::launchSettingsWindow() {
  if (!deps_.executablePath) return Error("resolve executable path: not available");
  auto exe = deps_.executablePath();
  if (!exe) return exe.error().wrap("resolve executable path");
  std::string dir = *exe;
  if (auto slash = dir.rfind('/'); slash != std::string::npos) dir.resize(slash == 0 ? 1 : slash);
  if (!deps_.startProcess) return Error("start settings process: not available");
  Status st = deps_.startProcess({*exe, "settings"}, dir);
  if (!st) return st.error().wrap("start settings process");
  return Status::Ok();
}

}  // namespace calventa::app
