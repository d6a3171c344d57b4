#include "app/view_types.h"

namespace calventa::app {

const char* toString(AppMode m) { return m == AppMode::Settings ? "settings" : "shell"; }

const char* toString(ViewMode m) {
  switch (m) {
    case ViewMode::Panel: return "panel";
    case ViewMode::Settings: return "settings";
    case ViewMode::Orb: break;
  }
  return "orb";
}

const char* toString(Placement p) { return p == Placement::Right ? "right" : "left"; }

std::optional<AppMode> appModeFromString(std::string_view text) {
  if (text == "shell") return AppMode::Shell;
  if (text == "settings") return AppMode::Settings;
  return std::nullopt;
}

std::optional<ViewMode> viewModeFromString(std::string_view text) {
  if (text == "orb") return ViewMode::Orb;
  if (text == "panel") return ViewMode::Panel;
  if (text == "settings") return ViewMode::Settings;
  return std::nullopt;
}

std::optional<Placement> placementFromString(std::string_view text) {
  if (text == "left") return Placement::Left;
  if (text == "right") return Placement::Right;
  return std::nullopt;
}

}  // namespace calventa::app
