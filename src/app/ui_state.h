// The one record the page renders.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "desktop/item.h"
#include "sidebar/types.h"

namespace calventa::app {

struct UIState {
  std::string Stage;
  std::string AppMode;
  std::string ViewMode;
  std::string PanelPlacement;
  bool WindowVisible = false;
  bool DesktopIconsHidden = false;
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
  std::string ThemeMode;
  desktop::Snapshot Desktop;
  sidebar::Snapshot Sidebar;
  sidebar::Settings SidebarSettings;
};

void to_json(nlohmann::ordered_json& j, const UIState& s);

// Fills the status line, key and count from the inventory snapshot and the
// view; the first matching rule wins.
void applyStatusRule(UIState& s, bool settingsProfile, const std::string& baseKey);

}  // namespace calventa::app
