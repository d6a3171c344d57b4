// The one record the page renders, and how it is built from what each part
// of the controller reports.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app_settings.h"
#include "app/view_types.h"
#include "desktop/item.h"
#include "sidebar/types.h"

namespace calventa::app {

struct UIState {
  std::string Stage;
  app::AppMode AppMode = app::AppMode::Shell;
  app::ViewMode ViewMode = app::ViewMode::Orb;
  app::Placement PanelPlacement = app::Placement::Left;
  bool WindowVisible = false;
  bool DesktopIconsHidden = false;
  // Why the desktop's icons cannot be switched ("not supported on this
  // desktop"); empty when they can. Sent only when set.
  std::string DesktopIconsNote;
  bool AutoStartEnabled = false;
  bool TrayConnected = false;
  bool WindowReady = false;
  std::string StatusLine;
  std::string StatusKey;        // left out when empty
  int64_t StatusItemCount = 0;  // left out when zero
  std::string Locale;
  int64_t PopupWidth = 0;
  int64_t PopupHeight = 0;
  int64_t OrbLeft = 0;
  int64_t OrbTop = 0;
  int64_t UISizePercent = 100;
  std::string GlobalHotkey;
  // The hotkey is heard only while one of our windows has the focus (a
  // Wayland session without portal shortcuts). Sent only when true.
  bool GlobalHotkeyOwnWindowsOnly = false;
  std::string ThemeMode;
  desktop::Snapshot Desktop;
  sidebar::Snapshot Sidebar;
  sidebar::Settings SidebarSettings;
};

void to_json(nlohmann::ordered_json& j, const UIState& s);

// Fills the status line, key and count from the inventory snapshot and the
// view; the first matching rule wins.
void applyStatusRule(UIState& s, bool settingsProfile, const std::string& baseKey);

// What the parts report at one moment.
struct StateParts {
  app::AppMode appMode = app::AppMode::Shell;
  WindowView view;
  AppSettings settings;
  bool desktopIconsHidden = false;
  std::string desktopIconsNote;
  bool hotkeyOwnWindowsOnly = false;
  bool autoStartEnabled = false;
  bool trayStarted = false;
  bool trayConnected = false;
  bool pageReady = false;
  std::string locale;
  desktop::Snapshot desktop;
  sidebar::Snapshot sidebar;
};

UIState buildUIState(const StateParts& parts);

}  // namespace calventa::app
