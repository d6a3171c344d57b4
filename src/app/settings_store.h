// Where the settings and the application folders live, behind interfaces
// so the controller can be run over stores the tests provide.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_folders.h"
#include "app/app_settings.h"
#include "common/environment.h"
#include "common/result.h"

namespace calventa::app {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Never fails: a missing or unreadable record gives the defaults.
  virtual AppSettings load() = 0;
  virtual Status save(const AppSettings& settings) = 0;
  // Loads, changes and saves as one step that no other process's update
  // can come between; gives what was saved.
  virtual Result<AppSettings> update(const std::function<void(AppSettings&)>& change) {
    AppSettings s = load();
    change(s);
    if (Status st = save(s); !st) return st.error();
    return s;
  }
};

class FolderStore {
 public:
  virtual ~FolderStore() = default;
  // No record gives the empty list.
  virtual Result<std::vector<AppFolder>> load() = 0;
  virtual Status save(const std::vector<AppFolder>& folders) = 0;
  // Milliseconds since the Unix epoch; 0 when there is no record.
  virtual Result<int64_t> modifiedUnixMilli() = 0;
};

// The configuration folder an environment names: $XDG_CONFIG_HOME/Calventa
// when that is absolute, else $HOME/.config/Calventa. Not created here.
Result<std::string> configDirFor(const Environment& env);
// A file of the configuration folder, for reading: creates nothing.
Result<std::string> configPath(const Result<std::string>& configDir, const std::string& name);
// A file of the configuration folder, for writing; creates the folder.
Result<std::string> configFile(const Result<std::string>& configDir, const std::string& name);

// "settings.json" and "app_folders.json" in configDir, normalised for locale.
// Updates of the settings hold a lock file beside them (".settings.json.lock")
// shared by every process of the user.
std::shared_ptr<SettingsStore> NewFileSettingsStore(Result<std::string> configDir,
                                                    std::string locale);
std::shared_ptr<FolderStore> NewFileFolderStore(Result<std::string> configDir);

// Removes what a save killed half-way left in configDir: our own temporary
// files (".settings.json.*.tmp", ".app_folders.json.*.tmp") last changed more
// than olderThan ago, so that a save running in the other process keeps its
// file. Gives how many went.
size_t removeStaleTempFiles(const Result<std::string>& configDir,
                            std::chrono::seconds olderThan = std::chrono::seconds(60));

}  // namespace calventa::app
