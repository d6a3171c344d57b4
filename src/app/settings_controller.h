// The controller's side of the settings store: the setters (load, modify,
// save, apply), the appliers and the watcher that picks up what the other
// process saved.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/controller_ops.h"
#include "app/settings_file_watch.h"
#include "app/settings_store.h"
#include "common/result.h"
#include "platform/global_hotkey.h"
#include "sidebar/types.h"

namespace calventa::app {

struct SettingsControllerDeps {
  std::shared_ptr<SettingsStore> store;
  std::string locale;
  // Probes a new binding before it is saved; may be null.
  std::shared_ptr<platform::GlobalHotkeyBackend> hotkey;
  // Resolves a typed city (query, locale).
  std::function<Result<sidebar::WeatherLocation>(const std::string&, const std::string&)>
      resolveWeatherLocation;
  // What applying a value means beyond keeping it. uiSizeApplied reports the
  // state itself; registerHotkey is null where no hotkey is registered.
  std::function<void(int64_t previous, int64_t now)> uiSizeApplied;
  std::function<Status(const std::string& binding)> registerHotkey;
  std::function<void(const sidebar::Settings&)> sidebarApplied;
  StateSink* sink = nullptr;
  std::function<void(const std::string&)> warn;
  // The watcher follows the settings file of this folder through a folder
  // watch; without one (no folder, no watcher) it polls the store instead.
  Result<std::string> configDir = Error("no configuration folder");
  std::function<Result<std::unique_ptr<platform::FolderWatcher>>()> makeFolderWatcher;
};

// One lock guards the values this process holds; another serialises this
// process's load-modify-save of the store.
class SettingsController {
 public:
  SettingsController(AppSettings initial, SettingsControllerDeps deps);
  ~SettingsController() { stopWatcher(); }

  AppSettings values() const;
  int64_t uiSizePercent() const;
  std::string globalHotkey() const;
  const std::string& locale() const { return deps_.locale; }

  Status SetUISizePercent(int64_t percent);
  Status SetThemeMode(const std::string& mode);
  Status SetGlobalHotkey(const std::string& binding);
  Status SetSidebarWeatherLocation(const std::string& query);
  Status SetSidebarNewsCategories(const std::vector<std::string>& categories);

  // Applies what the other process saves, woken by changes of the file.
  void startWatcher();
  void stopWatcher() {
    if (watcher_) watcher_->stop();
  }
  // Whether the watcher fell back to polling the file on a period.
  bool watcherPolls() const { return watcher_ && watcher_->polling(); }
  // What the watcher runs after a change: applies whatever differs.
  void pollSettingsFile();

 private:
  // Loads, changes and saves under the store lock; gives what was saved.
  Result<AppSettings> update(const std::function<void(AppSettings&)>& change);
  void applyUISizePercent(int64_t percent);
  void applyThemeMode(const std::string& mode);
  void applySidebarSettings(const sidebar::Settings& settings);
  Status applyGlobalHotkey(const std::string& binding);

  SettingsControllerDeps deps_;
  mutable std::shared_mutex valuesMu_;
  AppSettings values_;
  std::mutex storeMu_;
  std::unique_ptr<SettingsFileWatch> watcher_;
};

}  // namespace calventa::app
