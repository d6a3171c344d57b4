// The persisted user settings shared by both processes, and the
// configuration folder.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/hotkey_binding.h"
#include "app/stored_file.h"
#include "common/environment.h"
#include "common/result.h"
#include "sidebar/types.h"

namespace calventa::app {

struct AppSettings {
  int64_t UISizePercent = 100;
  std::string GlobalHotkey = kDefaultGlobalHotkey;
  std::string ThemeMode = "system";
  sidebar::Settings Sidebar;
};

// The configuration folder env names (see configDirFor), created on every
// lookup, and its files.
Result<std::string> appConfigDir(const Environment& env);
Result<std::string> appSettingsFilePath(const Environment& env);
Result<std::string> sidebarCacheFilePath(const Environment& env);

// What loading the settings file found.
struct LoadedSettings {
  AppSettings settings;
  std::string path;  // empty when the configuration folder is unavailable
  // Empty when the file is missing or was used whole; otherwise why some or
  // all of the record fell back to defaults (naming the file).
  Status problem;
};
// The settings file of env's configuration folder, for env's locale.
LoadedSettings loadAppSettingsFile(const Environment& env);
// The same for a given file and locale.
LoadedSettings loadAppSettingsFrom(const std::string& path, const std::string& locale);

// Never fails: a missing file, or one that cannot be read (not a regular
// file, over 1 MiB, no permission), gives the defaults; a malformed one the
// fixed fallback record with an empty sidebar record; a value that does not
// fit its key (wrong type, out of range) falls back alone. Problems go to the
// debug log with the key.
AppSettings loadAppSettings(const Environment& env);
// Normalises and replaces the file as a whole. Refuses, with an error naming
// the file, to write over a file that exists but cannot be read or parsed;
// one whose values partly fell back is first kept as "settings.json.bad-<time>".
Status saveAppSettings(const AppSettings& settings, const Environment& env);
Status saveAppSettingsTo(const std::string& path, const AppSettings& settings,
                         const std::string& locale);

// The defaults for a locale tag.
AppSettings defaultAppSettings(const std::string& locale);
// Decodes file content onto the defaults of locale and normalises it; the
// same rules as loadAppSettings.
AppSettings decodeAppSettings(std::string_view content, const std::string& locale);
struct DecodedSettings {
  AppSettings settings;
  ContentCheck check;  // what could not be used
};
DecodedSettings decodeAppSettingsChecked(std::string_view content, const std::string& locale);
// What saveAppSettings writes: normalised, two-space indent, no final line break.
std::string encodeAppSettings(const AppSettings& settings, const std::string& locale);
AppSettings normalizeAppSettings(AppSettings settings, const std::string& locale);

// 0 or less becomes 100, below 50 becomes 50, above 180 becomes 180.
int64_t clampUISizePercent(int64_t percent);
// Trimmed and lower-cased; "dark" and "light" stay, anything else is "system".
std::string normalizeThemeMode(std::string_view text);

void to_json(nlohmann::ordered_json& j, const AppSettings& s);

}  // namespace calventa::app
