#include "app/settings_store.h"

#include "app/stored_file.h"
#include "common/user_folders.h"

#include <mutex>

#include "common/file_io.h"
#include "common/file_lock.h"
#include "common/strings.h"

namespace calventa::app {

Result<std::string> configDirFor(const Environment& env) {
  auto base = userFoldersFor(env).config;
  if (!base) return base.error().wrap("resolve config dir");
  return *base + "/Calventa";
}

Result<std::string> configPath(const Result<std::string>& configDir, const std::string& name) {
  if (!configDir) return configDir.error();
  return *configDir + "/" + name;
}

Result<std::string> configFile(const Result<std::string>& configDir, const std::string& name) {
  if (!configDir) return configDir.error();
  Status st = makeDirectories(*configDir, 0755);
  if (!st) return st.error().wrap("create config dir");
  return *configDir + "/" + name;
}

namespace {

constexpr std::chrono::seconds kUpdateLockWait{5};

class FileSettingsStore final : public SettingsStore {
 public:
  FileSettingsStore(Result<std::string> dir, std::string locale)
      : dir_(std::move(dir)), locale_(std::move(locale)) {}

  AppSettings load() override {
    auto path = configPath(dir_, "settings.json");
    if (!path) return defaultAppSettings(locale_);
    LoadedSettings loaded = loadAppSettingsFrom(*path, locale_);
    logStoredFileProblems(*path, loaded.problem.message());
    return std::move(loaded.settings);
  }

  Status save(const AppSettings& settings) override {
    auto path = configFile(dir_, "settings.json");
    if (!path) return path.error();
    return saveAppSettingsTo(*path, settings, locale_);
  }

  Result<AppSettings> update(const std::function<void(AppSettings&)>& change) override {
    auto lockPath = configFile(dir_, ".settings.json.lock");
    if (!lockPath) return lockPath.error();
    // The other process may be halfway through its own update: wait for it,
    // so that neither writes back a value the other has just changed.
    auto lock = FileLock::acquire(*lockPath, kUpdateLockWait);
    if (!lock) return lock.error().wrap("save settings");
    return SettingsStore::update(change);
  }

 private:
  const Result<std::string> dir_;
  const std::string locale_;
};

class FileFolderStore final : public FolderStore {
 public:
  explicit FileFolderStore(Result<std::string> dir) : dir_(std::move(dir)) {}

  Result<std::vector<AppFolder>> load() override {
    std::lock_guard lock(mu_);
    auto path = configPath(dir_, "app_folders.json");
    if (!path) return path.error();
    return loadAppFoldersFile(*path);
  }
  Status save(const std::vector<AppFolder>& folders) override {
    std::lock_guard lock(mu_);
    auto path = configFile(dir_, "app_folders.json");
    if (!path) return path.error();
    return saveAppFoldersFile(*path, folders);
  }
  Result<int64_t> modifiedUnixMilli() override {
    std::lock_guard lock(mu_);
    auto path = configPath(dir_, "app_folders.json");
    if (!path) return path.error();
    return appFoldersModifiedUnixMilli(*path);
  }

 private:
  const Result<std::string> dir_;
  // Serialises this process's use of the file.
  std::mutex mu_;
};

bool isOurTempFile(const std::string& name) {
  for (const char* base : {".settings.json.", ".app_folders.json."})
    if (startsWith(name, base) && endsWith(name, ".tmp") &&
        name.size() > std::string_view(base).size() + 4)
      return true;
  return false;
}

}  // namespace

size_t removeStaleTempFiles(const Result<std::string>& configDir, std::chrono::seconds olderThan) {
  if (!configDir) return 0;
  return removeOldFilesNamed(*configDir, isOurTempFile, olderThan);
}

std::shared_ptr<SettingsStore> NewFileSettingsStore(Result<std::string> configDir,
                                                    std::string locale) {
  return std::make_shared<FileSettingsStore>(std::move(configDir), std::move(locale));
}

std::shared_ptr<FolderStore> NewFileFolderStore(Result<std::string> configDir) {
  return std::make_shared<FileFolderStore>(std::move(configDir));
}

}  // namespace calventa::app
