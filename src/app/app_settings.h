// The persisted user settings shared by both processes, and the
// configuration folder.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"
#include "sidebar/types.h"

namespace calventa::app {

inline constexpr const char* kDefaultGlobalHotkey = "Ctrl+Alt+Space";

struct AppSettings {
  int64_t UISizePercent = 100;
  std::string GlobalHotkey = kDefaultGlobalHotkey;
  std::string ThemeMode = "system";
  sidebar::Settings Sidebar;
};

Result<std::string> appConfigDir();
Result<std::string> appSettingsFilePath();
Result<std::string> sidebarCacheFilePath();

// Never fails: a missing or unreadable file gives the defaults.
AppSettings loadAppSettings();
Status saveAppSettings(const AppSettings& settings);

// 0 or less becomes 100, below 50 becomes 50, above 180 becomes 180.
int64_t clampUISizePercent(int64_t percent);

}  // namespace calventa::app
