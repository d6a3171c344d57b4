// Window placement: own window, scale, cursor, bounds, regions, work areas.
// Lengths are screen (device) pixels.
#pragma once

#include <functional>
#include <vector>

#include "common/rect.h"
#include "common/result.h"

namespace calventa::platform {

class WindowPlacement {
 public:
  virtual ~WindowPlacement() = default;
  virtual Result<double> CurrentWindowScale() = 0;
  virtual Result<Point> CursorPosition() = 0;
  virtual Result<Rect> CurrentProcessWindowRect() = 0;
  virtual Status RefreshCurrentWindow() = 0;
  virtual Status ApplyCurrentWindowBounds(const Rect& r) = 0;
  virtual Status ApplyCurrentWindowRectRegion(int64_t width, int64_t height) = 0;
  virtual Status ApplyCurrentWindowEllipseRegion(int64_t left, int64_t top, int64_t width,
                                                 int64_t height) = 0;
  // Work area of the monitor with the largest overlap (else the nearest);
  // the all-zero rectangle means the primary monitor.
  virtual Result<Rect> WorkAreaForRect(const Rect& r) = 0;
  // fn runs (on any thread, never while a call of this interface waits for
  // it) after a monitor was added, removed or changed; null stops it.
  // Every monitor's rectangle, in the display's order: the layout a place
  // on the screen belongs to.
  virtual Result<std::vector<Rect>> MonitorRects() { return Error("monitor list unavailable"); }
  virtual void SetMonitorsChangedHandler(std::function<void()> fn) { (void)fn; }
  virtual Status ConfigureAsToolWindow() = 0;
  virtual Status ApplyWindowIcon() = 0;
};

}  // namespace calventa::platform
