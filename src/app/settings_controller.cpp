#include "app/settings_controller.h"

#include <chrono>

#include "app/hotkey_binding.h"
#include "common/debug_log.h"
#include "common/strings.h"
#include "sidebar/weather.h"

namespace calventa::app {

namespace {
// Only where the file cannot be watched.
constexpr std::chrono::milliseconds kSettingsWatchPeriod{900};
}  // namespace

SettingsController::SettingsController(AppSettings initial, SettingsControllerDeps deps)
    : deps_(std::move(deps)), values_(std::move(initial)) {}

AppSettings SettingsController::values() const {
  std::shared_lock lock(valuesMu_);
  return values_;
}

int64_t SettingsController::uiSizePercent() const {
  std::shared_lock lock(valuesMu_);
  return clampUISizePercent(values_.UISizePercent);
}

std::string SettingsController::globalHotkey() const {
  std::shared_lock lock(valuesMu_);
  return values_.GlobalHotkey;
}

Result<AppSettings> SettingsController::update(const std::function<void(AppSettings&)>& change) {
  std::lock_guard lock(storeMu_);
  return deps_.store->update(change);
}

// ---- setters ----

Status SettingsController::SetUISizePercent(int64_t percent) {
  int64_t p = clampUISizePercent(percent);
  auto saved = update([p](AppSettings& s) { s.UISizePercent = p; });
  if (!saved) return saved.error();
  applyUISizePercent(p);
  return Status::Ok();
}

Status SettingsController::SetThemeMode(const std::string& mode) {
  std::string t = normalizeThemeMode(mode);
  auto saved = update([&t](AppSettings& s) { s.ThemeMode = t; });
  if (!saved) return saved.error();
  applyThemeMode(t);
  return Status::Ok();
}

Status SettingsController::SetGlobalHotkey(const std::string& binding) {
  auto canonical = normalizeGlobalHotkeySetting(binding);
  if (!canonical) return canonical.error();
  if (*canonical != globalHotkey()) {
    Status can = CanRegisterGlobalHotkey(deps_.hotkey.get(), *canonical);
    if (!can) return can;
  }
  std::string previous;
  auto saved = update([&](AppSettings& s) {
    previous = s.GlobalHotkey;
    s.GlobalHotkey = *canonical;
  });
  if (!saved) return saved.error();
  Status applied = applyGlobalHotkey(*canonical);
  if (!applied) {
    // Take back only the binding, so the file never names one we hold none
    // of; what else was saved since (here or by another process) stays.
    (void)update([&](AppSettings& s) {
      if (s.GlobalHotkey == *canonical) s.GlobalHotkey = previous;
    });
    return applied;
  }
  return Status::Ok();
}

Status SettingsController::SetSidebarWeatherLocation(const std::string& query) {
  if (!deps_.resolveWeatherLocation) return Error("weather location look-up is unavailable");
  auto resolved = deps_.resolveWeatherLocation(query, deps_.locale);
  if (!resolved) return resolved.error();
  auto saved = update([&](AppSettings& s) {
    s.Sidebar = sidebar::NormalizeSettings(deps_.locale, s.Sidebar);
    s.Sidebar.WeatherLocation = *resolved;
  });
  if (!saved) return saved.error();
  applySidebarSettings(saved->Sidebar);
  return Status::Ok();
}

Status SettingsController::SetSidebarNewsCategories(const std::vector<std::string>& categories) {
  std::vector<std::string> list = sidebar::NormalizeNewsCategories(categories);
  if (list.empty()) return Error("at least one news category must remain selected");
  auto saved = update([&](AppSettings& s) {
    s.Sidebar = sidebar::NormalizeSettings(deps_.locale, s.Sidebar);
    s.Sidebar.NewsCategories = list;
  });
  if (!saved) return saved.error();
  applySidebarSettings(saved->Sidebar);
  return Status::Ok();
}

// ---- appliers: this process's in-memory state only ----

void SettingsController::applyUISizePercent(int64_t percent) {
  int64_t p = clampUISizePercent(percent);
  int64_t previous;
  {
    std::unique_lock lock(valuesMu_);
    previous = values_.UISizePercent;
    values_.UISizePercent = p;
  }
  if (deps_.uiSizeApplied) deps_.uiSizeApplied(previous, p);
}

void SettingsController::applyThemeMode(const std::string& mode) {
  std::string t = normalizeThemeMode(mode);
  {
    std::unique_lock lock(valuesMu_);
    values_.ThemeMode = t;
  }
  deps_.sink->emitState();
}

void SettingsController::applySidebarSettings(const sidebar::Settings& settings) {
  sidebar::Settings normalized = sidebar::NormalizeSettings(deps_.locale, settings);
  {
    std::unique_lock lock(valuesMu_);
    values_.Sidebar = normalized;
  }
  if (deps_.sidebarApplied) deps_.sidebarApplied(normalized);
  deps_.sink->emitState();
}

Status SettingsController::applyGlobalHotkey(const std::string& binding) {
  std::string t = normalizeStoredGlobalHotkey(binding);
  // The settings process never registers a hotkey; it only keeps the value.
  if (deps_.registerHotkey) {
    Status st = deps_.registerHotkey(t);
    if (!st) return st;
  }
  bool changed;
  {
    std::unique_lock lock(valuesMu_);
    changed = values_.GlobalHotkey != t;
    values_.GlobalHotkey = t;
  }
  if (changed) deps_.sink->emitState();
  return Status::Ok();
}

// ---- the watcher ----

void SettingsController::startWatcher() {
  if (watcher_) return;
  SettingsFileWatchConfig config;
  config.folder = deps_.configDir;
  config.makeWatcher = deps_.makeFolderWatcher;
  config.pollPeriod = kSettingsWatchPeriod;
  config.log = [](const std::string& m) { debugPrintf("%s", m.c_str()); };
  watcher_ = std::make_unique<SettingsFileWatch>(std::move(config));
  watcher_->start([this] { pollSettingsFile(); });
}

void SettingsController::pollSettingsFile() {
  AppSettings loaded = deps_.store->load();
  AppSettings held = values();
  if (loaded.UISizePercent != held.UISizePercent) applyUISizePercent(loaded.UISizePercent);
  if (loaded.GlobalHotkey != held.GlobalHotkey) {
    Status st = applyGlobalHotkey(loaded.GlobalHotkey);
    if (!st && deps_.warn)
      deps_.warn(strprintf("failed to apply global hotkey %s: %s",
                           quote(loaded.GlobalHotkey).c_str(), st.message().c_str()));
    // The other program may let the key go: try again, as a timed re-read would.
    if (!st && watcher_) watcher_->runAgainLater();
  }
  if (loaded.ThemeMode != held.ThemeMode) applyThemeMode(loaded.ThemeMode);
  sidebar::Settings current = values().Sidebar;
  // A record that only normalises to what we hold (the empty record of a
  // malformed file) is nothing new: applying it would refresh on every tick.
  if (!sidebar::EqualSettings(loaded.Sidebar, current) &&
      !sidebar::EqualSettings(sidebar::NormalizeSettings(deps_.locale, loaded.Sidebar), current))
    applySidebarSettings(loaded.Sidebar);
}

}  // namespace calventa::app
