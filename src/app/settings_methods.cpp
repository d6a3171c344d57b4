// The controller's side of the settings store: bound setters (load, modify,
// save, apply), the appliers, the settings watcher, the autostart flag and
// the application-folder methods.
#include <chrono>

#include "app/app.h"
#include "app/app_folders.h"
#include "app/app_settings.h"
#include "app/hotkey_binding.h"
#include "common/strings.h"
#include "sidebar/weather.h"

namespace calventa::app {

using nlohmann::ordered_json;

namespace {
constexpr std::chrono::milliseconds kSettingsWatchPeriod{900};
constexpr std::chrono::seconds kAutoStartCacheAge{30};
constexpr const char* kAutoStartName = "Calventa";
}  // namespace

// ---- setters ----

Result<UIState> App::SetUISizePercent(int64_t percent) {
  int64_t p = clampUISizePercent(percent);
  {
    std::lock_guard file(settingsFileMu_);
    AppSettings s = loadAppSettings();
    s.UISizePercent = p;
    Status st = saveAppSettings(s);
    if (!st) return st.error();
  }
  applyUISizePercent(p);
  return currentState();
}

Result<UIState> App::SetThemeMode(const std::string& mode) {
  std::string t = normalizeThemeMode(mode);
  {
    std::lock_guard file(settingsFileMu_);
    AppSettings s = loadAppSettings();
    s.ThemeMode = t;
    Status st = saveAppSettings(s);
    if (!st) return st.error();
  }
  applyThemeMode(t);
  return currentState();
}

Result<UIState> App::SetGlobalHotkey(const std::string& binding) {
  auto canonical = normalizeGlobalHotkeySetting(binding);
  if (!canonical) return canonical.error();
  std::string current;
  {
    std::shared_lock lock(stateMu_);
    current = globalHotkey_;
  }
  if (*canonical != current) {
    Status can = CanRegisterGlobalHotkey(deps_.platform.hotkey.get(), *canonical);
    if (!can) return can.error();
  }
  AppSettings s;
  std::string previous;
  {
    std::lock_guard file(settingsFileMu_);
    s = loadAppSettings();
    previous = s.GlobalHotkey;
    s.GlobalHotkey = *canonical;
    Status st = saveAppSettings(s);
    if (!st) return st.error();
  }
  Status applied = applyGlobalHotkey(*canonical);
  if (!applied) {
    std::lock_guard file(settingsFileMu_);
    s.GlobalHotkey = previous;
    (void)saveAppSettings(s);
    return applied.error();
  }
  return currentState();
}

Result<UIState> App::SetSidebarWeatherLocation(const std::string& query) {
  auto resolved = deps_.resolveWeatherLocation
                      ? deps_.resolveWeatherLocation(query, locale_)
                      : sidebar::ResolveWeatherLocation(query, locale_);
  if (!resolved) return resolved.error();
  sidebar::Settings saved;
  {
    std::lock_guard file(settingsFileMu_);
    AppSettings s = loadAppSettings();
    s.Sidebar = sidebar::NormalizeSettings(locale_, s.Sidebar);
    s.Sidebar.WeatherLocation = *resolved;
    Status st = saveAppSettings(s);
    if (!st) return st.error();
    saved = s.Sidebar;
  }
  applySidebarSettings(saved);
  return currentState();
}

Result<UIState> App::SetSidebarNewsCategories(const std::vector<std::string>& categories) {
  std::vector<std::string> list = sidebar::NormalizeNewsCategories(categories);
  if (list.empty()) return Error("at least one news category must remain selected");
  sidebar::Settings saved;
  {
    std::lock_guard file(settingsFileMu_);
    AppSettings s = loadAppSettings();
    s.Sidebar = sidebar::NormalizeSettings(locale_, s.Sidebar);
    s.Sidebar.NewsCategories = list;
    Status st = saveAppSettings(s);
    if (!st) return st.error();
    saved = s.Sidebar;
  }
  applySidebarSettings(saved);
  return currentState();
}

Result<UIState> App::RefreshSidebar() {
  std::shared_ptr<sidebar::Service> service;
  {
    std::shared_lock lock(stateMu_);
    service = sidebarService_;
  }
  if (service) service->RefreshNow();
  return currentState();
}

Result<UIState> App::ToggleAutoStart() {
  auto* autostart = deps_.platform.autostart.get();
  if (!autostart) return Error("autostart is not available");
  auto enabled = autostart->IsAutoStartEnabled(kAutoStartName);
  if (!enabled) return enabled.error();
  Result<std::string> exe = deps_.executablePath ? deps_.executablePath()
                                                 : Result<std::string>(Error("no executable path"));
  if (!exe) return exe.error().wrap("resolve executable path");
  Status st = autostart->SetAutoStartEnabled(kAutoStartName, *exe, !*enabled);
  if (!st) return st.error();
  invalidateAutoStartCache(!*enabled);
  UIState state = currentState();
  emitState();
  return state;
}

// ---- appliers ----

void App::applyUISizePercent(int64_t percent) {
  int64_t p = clampUISizePercent(percent);
  int64_t previous;
  {
    std::unique_lock lock(stateMu_);
    previous = uiSizePercent_;
    uiSizePercent_ = p;
  }
  if (previous != p && ctx_.load() && frontendReady_.load() && !animationInProgress_.load() &&
      !isSettingsProfile()) {
    showOrbWindow();  // lays the orb out at the new size and emits the state
    return;
  }
  emitState();
}

void App::applyThemeMode(const std::string& mode) {
  std::string t = normalizeThemeMode(mode);
  {
    std::unique_lock lock(stateMu_);
    themeMode_ = t;
  }
  emitState();
}

void App::applySidebarSettings(const sidebar::Settings& settings) {
  sidebar::Settings normalized = sidebar::NormalizeSettings(locale_, settings);
  std::shared_ptr<sidebar::Service> service;
  {
    std::unique_lock lock(stateMu_);
    sidebarSettings_ = normalized;
    service = sidebarService_;
  }
  if (service) {
    service->UpdateSettings(normalized);
    service->RefreshNow();
  }
  emitState();
}

Status App::applyGlobalHotkey(const std::string& binding) {
  std::string t = normalizeStoredGlobalHotkey(binding);
  // The settings process never registers a hotkey; it only keeps the value.
  if (!isSettingsProfile()) {
    Status st = applyHotkeyBinding(t);
    if (!st) return st;
  }
  bool changed;
  {
    std::unique_lock lock(stateMu_);
    changed = globalHotkey_ != t;
    globalHotkey_ = t;
  }
  if (changed) emitState();
  return Status::Ok();
}

// Registers binding with the backend, on the queue that start-up created.
Status App::applyHotkeyBinding(const std::string& binding) {
  auto spec = parseGlobalHotkeyBinding(binding);
  if (!spec) return spec.error();
  auto backend = deps_.platform.hotkey;
  if (!backend || !hotkeyEvents_) return Error("global hotkey manager is not running");
  return backend->Register(spec->modifiers, spec->key, hotkeyEvents_);
}

// ---- the settings watcher ----

void App::startSettingsWatcher() {
  settingsWatcher_.start(kSettingsWatchPeriod, [this] { pollSettingsFile(); });
}

void App::pollSettingsFile() {
  AppSettings loaded = loadAppSettings();
  int64_t size;
  std::string hotkey, theme;
  {
    std::shared_lock lock(stateMu_);
    size = uiSizePercent_;
    hotkey = globalHotkey_;
    theme = themeMode_;
  }
  if (loaded.UISizePercent != size) applyUISizePercent(loaded.UISizePercent);
  if (loaded.GlobalHotkey != hotkey) {
    Status st = applyGlobalHotkey(loaded.GlobalHotkey);
    if (!st)
      logWarning(strprintf("failed to apply global hotkey %s: %s", quote(loaded.GlobalHotkey).c_str(),
                           st.message().c_str()));
  }
  if (loaded.ThemeMode != theme) applyThemeMode(loaded.ThemeMode);
  sidebar::Settings current;
  {
    std::shared_lock lock(stateMu_);
    current = sidebarSettings_;
  }
  // A record that only normalises to what we hold (the empty record of a
  // malformed file) is nothing new: applying it would refresh on every tick.
  if (!sidebar::EqualSettings(loaded.Sidebar, current) &&
      !sidebar::EqualSettings(sidebar::NormalizeSettings(locale_, loaded.Sidebar), current))
    applySidebarSettings(loaded.Sidebar);
}

// ---- autostart ----

bool App::autoStartFlag() {
  const auto now = deps_.platform.clock->now();
  bool cached;
  {
    std::shared_lock lock(autoStartMu_);
    cached = autoStartCached_;
    if (autoStartFetched_ != Clock::time_point{} && now - autoStartFetched_ < kAutoStartCacheAge)
      return cached;
  }
  auto* autostart = deps_.platform.autostart.get();
  if (!autostart) return cached;
  auto enabled = autostart->IsAutoStartEnabled(kAutoStartName);
  if (!enabled) return cached;
  {
    std::unique_lock lock(autoStartMu_);
    autoStartCached_ = *enabled;
    autoStartFetched_ = now;
  }
  return *enabled;
}

void App::invalidateAutoStartCache(bool value) {
  const auto now = deps_.platform.clock->now();
  std::unique_lock lock(autoStartMu_);
  autoStartCached_ = value;
  autoStartFetched_ = now;
}

// ---- application folders ----

Result<ordered_json> App::LoadAppFolders() {
  std::lock_guard lock(appFoldersMu_);
  auto path = appFoldersFilePath();
  if (!path) return path.error();
  auto folders = loadAppFoldersFile(*path);
  if (!folders) return folders.error();
  ordered_json list = ordered_json::array();
  for (const auto& f : *folders) list.push_back(f);
  return list;
}

Status App::SaveAppFolders(const ordered_json& folders) {
  auto decoded = decodeAppFolders(folders);
  if (!decoded) return decoded.error().wrap("decode app folders");
  std::lock_guard lock(appFoldersMu_);
  auto path = appFoldersFilePath();
  if (!path) return path.error();
  return saveAppFoldersFile(*path, *decoded);
}

Result<int64_t> App::GetAppFoldersModifiedUnixMilli() {
  std::lock_guard lock(appFoldersMu_);
  auto path = appFoldersFilePath();
  if (!path) return path.error();
  return appFoldersModifiedUnixMilli(*path);
}

}  // namespace calventa::app
