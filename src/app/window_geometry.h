// The window's geometry as the controller keeps it: the metrics at the
// current scale, the view and its size, and where the orb sits.
#pragma once

#include <mutex>
#include <shared_mutex>

#include "app/view_types.h"
#include "common/rect.h"

namespace calventa::app {

// Logical pixels to screen pixels and back at scale s (0 or less counts as 1);
// halves round away from zero, negatives become 0.
int64_t scaleDimension(int64_t v, double s);
int64_t unscaleDimension(int64_t v, double s);

// One lock guards it all: every field describes the same window.
class WindowGeometry {
 public:
  WindowGeometry(const BaseMetrics& base, WindowView initial);

  const BaseMetrics& base() const { return base_; }
  WindowMetrics metrics() const;
  WindowView view() const;
  ViewMode mode() const;
  // Scales every metric by percent/100 × adaptive; gives that factor.
  double rescale(int64_t uiSizePercent, double adaptive);
  void setView(ViewMode mode, Placement placement, bool visible, int64_t width, int64_t height);
  // The orb's square on the screen (screen pixels); empty until placed.
  Rect orbRect() const;
  void setOrbRect(const Rect& r);
  // The orb's offset inside the window (logical pixels, never negative).
  void setOrbOffset(int64_t left, int64_t top);

 private:
  const BaseMetrics base_;
  mutable std::shared_mutex mu_;
  WindowMetrics metrics_;
  WindowView view_;
  Rect orbRect_;
};

}  // namespace calventa::app
