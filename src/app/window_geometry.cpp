#include "app/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace calventa::app {

namespace {

double effectiveScale(double s) { return s <= 0 ? 1.0 : s; }

int64_t roundHalfAway(double v) {
  double r = std::round(v);  // std::round rounds halves away from zero
  return r < 0 ? 0 : static_cast<int64_t>(r);
}

}  // namespace

int64_t scaleDimension(int64_t v, double s) {
  return roundHalfAway(static_cast<double>(v) * effectiveScale(s));
}

int64_t unscaleDimension(int64_t v, double s) {
  return roundHalfAway(static_cast<double>(v) / effectiveScale(s));
}

WindowGeometry::WindowGeometry(const BaseMetrics& base, WindowView initial)
    : base_(base), metrics_(base), view_(initial) {}

WindowMetrics WindowGeometry::metrics() const {
  std::shared_lock lock(mu_);
  return metrics_;
}

WindowView WindowGeometry::view() const {
  std::shared_lock lock(mu_);
  return view_;
}

ViewMode WindowGeometry::mode() const {
  std::shared_lock lock(mu_);
  return view_.mode;
}

double WindowGeometry::rescale(int64_t uiSizePercent, double adaptive) {
  double u = static_cast<double>(uiSizePercent) / 100.0 * adaptive;
  auto scaled = [u](int64_t v) { return std::max<int64_t>(1, scaleDimension(v, u)); };
  std::unique_lock lock(mu_);
  metrics_.orbWidth = scaled(base_.orbWidth);
  metrics_.orbHeight = scaled(base_.orbHeight);
  metrics_.panelWidth = scaled(base_.panelWidth);
  metrics_.panelHeight = scaled(base_.panelHeight);
  metrics_.panelGap = scaled(base_.panelGap);
  metrics_.settingsWidth = base_.settingsWidth;
  metrics_.settingsHeight = base_.settingsHeight;
  return u;
}

void WindowGeometry::setView(ViewMode mode, Placement placement, bool visible, int64_t width,
                             int64_t height) {
  std::unique_lock lock(mu_);
  view_.mode = mode;
  view_.placement = placement;
  view_.visible = visible;
  view_.width = width;
  view_.height = height;
}

Rect WindowGeometry::orbRect() const {
  std::shared_lock lock(mu_);
  return orbRect_;
}

void WindowGeometry::setOrbRect(const Rect& r) {
  std::unique_lock lock(mu_);
  orbRect_ = r;
}

void WindowGeometry::setOrbOffset(int64_t left, int64_t top) {
  std::unique_lock lock(mu_);
  view_.orbLeft = std::max<int64_t>(0, left);
  view_.orbTop = std::max<int64_t>(0, top);
}

}  // namespace calventa::app
