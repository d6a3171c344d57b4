// The controller's small vocabularies. They are spelled as text only at the
// edges: the page's JSON, the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace calventa::app {

// The role of the process.
enum class AppMode { Shell, Settings };
// The one window's shape.
enum class ViewMode { Orb, Panel, Settings };
// The side of the orb the panel opens on.
enum class Placement { Left, Right };

const char* toString(AppMode m);
const char* toString(ViewMode m);
const char* toString(Placement p);
std::optional<AppMode> appModeFromString(std::string_view text);
std::optional<ViewMode> viewModeFromString(std::string_view text);
std::optional<Placement> placementFromString(std::string_view text);

inline std::ostream& operator<<(std::ostream& o, AppMode m) { return o << toString(m); }
inline std::ostream& operator<<(std::ostream& o, ViewMode m) { return o << toString(m); }
inline std::ostream& operator<<(std::ostream& o, Placement p) { return o << toString(p); }

// Window sizes in logical pixels.
struct WindowMetrics {
  int64_t orbWidth = 0;
  int64_t orbHeight = 0;
  int64_t panelWidth = 0;
  int64_t panelHeight = 0;
  int64_t settingsWidth = 0;
  int64_t settingsHeight = 0;
  int64_t panelGap = 6;
};

// The unscaled sizes a controller is built with.
using BaseMetrics = WindowMetrics;
inline constexpr BaseMetrics kDefaultBaseMetrics{35, 35, 732, 423, 860, 720, 6};

// What the page is shown as: the view, where the panel sits and the window's
// logical size.
struct WindowView {
  ViewMode mode = ViewMode::Orb;
  Placement placement = Placement::Left;
  bool visible = false;
  int64_t width = 0;
  int64_t height = 0;
  int64_t orbLeft = 0;  // the orb's offset inside the window
  int64_t orbTop = 0;
  bool operator==(const WindowView&) const = default;
};

}  // namespace calventa::app
