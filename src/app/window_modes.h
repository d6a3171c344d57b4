// The one window's three shapes: the clipped orb, the expanded panel and the
// centred settings view, and the transitions between them.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/controller_ops.h"
#include "app/hover_monitor.h"
#include "app/orb_place.h"
#include "app/view_types.h"
#include "app/window_frame.h"
#include "app/window_geometry.h"
#include "common/clock.h"
#include "common/result.h"
#include "platform/window_placement.h"

namespace calventa::app {

class ShellLink;

struct WindowModesDeps {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<platform::WindowPlacement> placement;  // may be null
  // The user's size setting (percent, clamped).
  std::function<int64_t()> uiSizePercent;
  // Where a transition reports the state the page shows.
  StateSink* sink = nullptr;
  // Where the orb was left in earlier runs; may be null.
  std::shared_ptr<OrbPlaces> orbPlaces;
};

// Owns the geometry (its own lock), the hover timing (its own lock) and two
// flags: a transition in progress and a drag leaving the panel. The frame
// measures and shapes the real window.
class WindowModes {
 public:
  WindowModes(AppMode appMode, const BaseMetrics& base, WindowView initial, ShellLink& link,
              WindowModesDeps deps);

  ~WindowModes();

  void showOrbWindow();
  void ExpandOrb();
  void CollapsePanel();
  void showSettingsWindow();
  void HideWindow();
  void ReturnToOrb();
  // Who asked for the panel: the global hotkey, or a message ("expand").
  enum class PanelRequest { Message, Hotkey };
  // The panel, shown and on top. From the hotkey it is held open until the
  // pointer has been on it, and the hotkey on a focused panel folds it.
  void presentPanel(PanelRequest by = PanelRequest::Message);
  // Lays the orb out again after a size change; false when no transition
  // could run now (the caller then only emits the state).
  bool relayoutOrb();
  void StartWindowDrag();
  // Keeps where the orb is now for the next start on these monitors.
  void rememberOrbPlace();
  // After a monitor change: an orb left off every monitor is laid out again
  // at the nearest place on one that remains. Runs on the hover thread.
  void followMonitors();
  void setDraggingOut(bool dragging) {
    draggingOut_.store(dragging);
    if (!dragging) hover_.wake();  // the pointer may already be off the panel
  }
  bool draggingOut() const { return draggingOut_.load(); }
  bool animating() const { return animating_.load(); }

  WindowFrame& frame() { return frame_; }
  WindowGeometry& geometry() { return geometry_; }
  const WindowGeometry& geometry() const { return geometry_; }
  HoverTracker& hover() { return hover_; }

 private:
  bool settingsProfile() const { return appMode_ == AppMode::Settings; }
  double refreshAdaptiveMetrics(const Rect& r);
  // The orb's square at the metrics of the monitor it is on (where: its last
  // place, empty for the default one), moved onto that monitor's work area
  // when it is off every monitor; stored as the orb's place.
  struct PlacedOrb {
    Rect anchor;
    Result<Rect> workArea;
  };
  PlacedOrb placeOrb(const Rect& where, int64_t defaultMargin, double s);
  void settle(std::chrono::milliseconds hoverPause);
  // The place kept from an earlier run for today's monitors, when it still
  // lies on one of them; else empty (the default place).
  Rect restoredOrbPlace();
  void rememberOrbPlace(const Rect& orb);
  void pause(std::chrono::milliseconds d) { deps_.clock->sleepFor(d); }

  // The orb clip last applied, and the view the page was sent with it. A
  // presentation of the shown orb that would set the same again has nothing
  // to show: it skips the state, the pause and the clip (the hotkey's road
  // to the panel is then one pause shorter).
  struct OrbShape {
    WindowView view;
    int64_t orbWidth = 0;
    int64_t orbHeight = 0;
    double scale = 1;
    bool operator==(const OrbShape&) const = default;
  };
  OrbShape currentOrbShape(double scale) const;
  void rememberOrbShape(std::optional<OrbShape> shape);
  bool orbShapeIs(const OrbShape& shape) const;

  const AppMode appMode_;
  ShellLink& link_;
  WindowModesDeps deps_;
  WindowGeometry geometry_;
  WindowFrame frame_;
  HoverTracker hover_;
  std::atomic<bool> animating_{false};
  std::atomic<bool> draggingOut_{false};
  std::atomic<bool> monitorsChanged_{false};
  mutable std::mutex shapeMu_;
  std::optional<OrbShape> orbShape_;
};

}  // namespace calventa::app
