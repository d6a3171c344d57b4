// The persisted user settings shared by both processes, and the
// configuration folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/hotkey_binding.h"
#include "common/result.h"
#include "sidebar/types.h"

namespace calventa::app {

struct AppSettings {
  int64_t UISizePercent = 100;
  std::string GlobalHotkey = kDefaultGlobalHotkey;
  std::string ThemeMode = "system";
  sidebar::Settings Sidebar;
};

// $XDG_CONFIG_HOME/Calventa (default ~/.config/Calventa), created on every lookup.
Result<std::string> appConfigDir();
Result<std::string> appSettingsFilePath();
Result<std::string> sidebarCacheFilePath();

// Never fails: a missing or unreadable file gives the defaults, a malformed
// one the fixed fallback record with an empty sidebar record.
AppSettings loadAppSettings();
// Normalises and replaces the file as a whole.
Status saveAppSettings(const AppSettings& settings);

// The defaults for a locale tag.
AppSettings defaultAppSettings(const std::string& locale);
// Decodes file content onto the defaults of locale and normalises it; the
// same rules as loadAppSettings.
AppSettings decodeAppSettings(std::string_view content, const std::string& locale);
// What saveAppSettings writes: normalised, two-space indent, no final line break.
std::string encodeAppSettings(const AppSettings& settings, const std::string& locale);
AppSettings normalizeAppSettings(AppSettings settings, const std::string& locale);

// 0 or less becomes 100, below 50 becomes 50, above 180 becomes 180.
int64_t clampUISizePercent(int64_t percent);
// Trimmed and lower-cased; "dark" and "light" stay, anything else is "system".
std::string normalizeThemeMode(std::string_view text);

void to_json(nlohmann::ordered_json& j, const AppSettings& s);

// Replaces path with data so that no reader ever sees a partial file: a
// uniquely named file beside it is written, flushed to disk and renamed over
// it. A new file gets mode (less the umask); an existing file keeps its mode.
Status replaceFileContents(const std::string& path, std::string_view data, mode_t mode);
// The whole content of a file; notFound tells a missing file from other errors.
Result<std::string> readFileContents(const std::string& path, bool* notFound = nullptr);
// Creates dir and its missing parents with mode.
Status makeDirectories(const std::string& dir, mode_t mode);

}  // namespace calventa::app
