#include "app/window_frame.h"

#include <algorithm>
#include <cstdlib>

#include "app/shell_geometry.h"
#include "app/shell_link.h"
#include "common/strings.h"

namespace calventa::app {

namespace {
constexpr int64_t kEdgeInset = 20;
}  // namespace

double WindowFrame::scale() {
  if (!placement_) return 1.0;
  auto s = placement_->CurrentWindowScale();
  if (!s || *s <= 0) return 1.0;
  return *s;
}

Result<Rect> WindowFrame::workArea(const Rect& r) {
  if (!placement_) return Error("no window placement");
  return placement_->WorkAreaForRect(r);
}

double WindowFrame::adaptiveScale(const Result<Rect>& wa) {
  if (!wa) return 1.0;
  double s = scale();
  double w = static_cast<double>(wa->width()) / s;
  double h = static_cast<double>(wa->height()) / s;
  if (w <= 0 || h <= 0) return 1.0;
  double a = std::min(w / 1920.0, h / 1040.0);
  return a > 0 ? a : 1.0;
}

Rect WindowFrame::orbAnchorRect(int64_t w, int64_t h, double s) {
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

Rect WindowFrame::orbAnchorRect() {
  double s = scale();
  WindowMetrics m = geometry_.metrics();
  return orbAnchorRect(scaleDimension(m.orbWidth, s), scaleDimension(m.orbHeight, s), s);
}

Rect WindowFrame::currentWindowRect() {
  double s = scale();
  WindowView v = geometry_.view();
  WindowMetrics m = geometry_.metrics();
  Rect orb = geometry_.orbRect();
  int64_t cw = scaleDimension(v.width, s), ch = scaleDimension(v.height, s);
  int64_t ow = scaleDimension(m.orbWidth, s), oh = scaleDimension(m.orbHeight, s);
  int64_t ol = scaleDimension(v.orbLeft, s), ot = scaleDimension(v.orbTop, s);
  auto near = [](int64_t real, int64_t expected) {
    return std::llabs(real - expected) <= std::max<int64_t>(6, expected / 40);
  };
  if (placement_) {
    auto real = placement_->CurrentProcessWindowRect();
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
    // The shell knows its bounds in logical pixels.
    auto b = shell->bounds();
    if (b && !b->empty())
      return Rect{scaleDimension(b->Left, s), scaleDimension(b->Top, s), scaleDimension(b->Right, s),
                  scaleDimension(b->Bottom, s)};
  }
  return Rect{};
}

Status WindowFrame::applyBounds(const Rect& r) {
  Status st = placement_ ? placement_->ApplyCurrentWindowBounds(r)
                              : Status(Error("no window placement"));
  if (st) return st;
  if (r.empty()) return errorf("invalid rect: %s", r.str().c_str());
  if (!link_.get()) return st;
  moveShell(r);
  if (!placement_) return Error("no window placement");
  return placement_->RefreshCurrentWindow();
}

void WindowFrame::moveShell(const Rect& r) {
  auto* shell = link_.get();
  if (!shell) return;
  double s = scale();
  shell->setPosition(static_cast<int>(unscaleDimension(r.Left, s)), static_cast<int>(unscaleDimension(r.Top, s)));
  shell->setSize(static_cast<int>(unscaleDimension(r.width(), s)), static_cast<int>(unscaleDimension(r.height(), s)));
}

Status WindowFrame::applyRectRegion() {
  double s = scale();
  WindowView v = geometry_.view();
  int64_t w = scaleDimension(v.width, s), h = scaleDimension(v.height, s);
  if (w <= 0 || h <= 0) {
    Rect r = currentWindowRect();
    if (r.empty()) return errorf("invalid current window rect for region: %s", r.str().c_str());
    w = r.width();
    h = r.height();
  }
  if (!placement_) return Error("no window placement");
  return placement_->ApplyCurrentWindowRectRegion(w, h);
}

Status WindowFrame::applyOrbRegion() {
  double s = scale();
  int64_t e = scaleDimension(kEdgeInset, s);
  WindowView v = geometry_.view();
  WindowMetrics m = geometry_.metrics();
  if (!placement_) return Error("no window placement");
  return placement_->ApplyCurrentWindowEllipseRegion(
      scaleDimension(v.orbLeft, s) - e, scaleDimension(v.orbTop, s) - e,
      scaleDimension(m.orbWidth, s) + 2 * e, scaleDimension(m.orbHeight, s) + 2 * e);
}

WindowFrame::Layout WindowFrame::layoutShell(const Rect& anchor, double s, const char* warning,
                                             const Result<Rect>& wa) {
  WindowMetrics m = geometry_.metrics();
  int64_t ow = scaleDimension(m.orbWidth, s), oh = scaleDimension(m.orbHeight, s);
  int64_t pw = scaleDimension(m.panelWidth, s), ph = scaleDimension(m.panelHeight, s);
  int64_t g = scaleDimension(m.panelGap, s);
  int64_t pad = scaleDimension(kEdgeInset, s);
  int64_t margin = scaleDimension(kExpansionMargin, s);
  Result<PanelShellLayout> layout = CalculatePanelShellLayout(
      [&wa](const Rect&) { return wa; }, anchor, ow, oh, pw, ph, g, pad, margin);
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
  int64_t orbTop = unscaleDimension(l.orbOffsetY, s);
  geometry_.setOrbOffset(orbLeft, orbTop);
  // The page draws the orb at its logical offset and fills the logical shell:
  // at a fractional scale the window goes where that offset puts the orb on
  // the layout's spot, at the logical shell's size, or the orb would creep a
  // pixel with every expansion and the clip miss the window's edge.
  int64_t orbX = l.shell.Left + (l.placement == Placement::Right ? pad : pw + g);
  int64_t orbY = l.shell.Top + std::max<int64_t>(0, l.orbOffsetY);
  int64_t width = m.orbWidth + m.panelGap + m.panelWidth + kEdgeInset;
  l.shell.Left = orbX - scaleDimension(orbLeft, s);
  l.shell.Top = orbY - scaleDimension(orbTop, s);
  l.shell.Right = l.shell.Left + scaleDimension(width, s);
  l.shell.Bottom = l.shell.Top + scaleDimension(m.panelHeight, s);
  return Layout{l.shell, l.placement};
}

}  // namespace calventa::app
