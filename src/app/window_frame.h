// The real window as the window modes measure and shape it: its rectangle,
// the screen scale, where the orb sits on the screen, the bounds and the
// clip region applied through the placement backend.
#pragma once

#include <memory>

#include "app/view_types.h"
#include "app/window_geometry.h"
#include "common/rect.h"
#include "common/result.h"
#include "platform/window_placement.h"

namespace calventa::app {

class ShellLink;

// Between the orb and the work area's edge when the panel opens (logical pixels).
inline constexpr int64_t kExpansionMargin = 16;

// Holds no state of its own: it reads the geometry and the backend.
class WindowFrame {
 public:
  struct Layout {
    Rect shell;
    Placement placement = Placement::Left;
  };

  WindowFrame(ShellLink& link, std::shared_ptr<platform::WindowPlacement> placement,
              WindowGeometry& geometry)
      : link_(link), placement_(std::move(placement)), geometry_(geometry) {}

  // Device pixels per logical pixel (1 when unknown).
  double scale();
  // The work area of r's monitor (the all-zero rectangle: the primary one).
  Result<Rect> workArea(const Rect& r);
  // The work area of r's monitor against the 1920 × 1040 reference.
  double adaptiveScale(const Rect& r) { return adaptiveScale(workArea(r)); }
  double adaptiveScale(const Result<Rect>& wa);
  // The window rectangle as the controller sees it (screen pixels).
  Rect currentWindowRect();
  // The orb's square on the screen from the window's position (w × h at scale s).
  Rect orbAnchorRect(int64_t w, int64_t h, double s);
  Rect orbAnchorRect();
  // Where the panel shell goes beside anchor inside the work area wa (the
  // one the metrics were scaled for); records the orb's offset in it.
  Layout layoutShell(const Rect& anchor, double s, const char* warning, const Result<Rect>& wa);
  Status applyBounds(const Rect& r);
  // Through the window shell, which takes logical pixels; r is in screen pixels.
  void moveShell(const Rect& r);
  Status applyRectRegion();
  Status applyOrbRegion();

 private:
  ShellLink& link_;
  std::shared_ptr<platform::WindowPlacement> placement_;
  WindowGeometry& geometry_;
};

}  // namespace calventa::app
