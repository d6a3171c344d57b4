// A private home folder for one test, removed afterwards, and an
// environment that points HOME and the XDG folders into it. The process's
// own environment is never changed: the code under test is handed this one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "common/environment.h"
#include "fakes/temp_folder.h"

namespace calventa::testing {

class PrivateHome {
 public:
  PrivateHome() {
    dir_ = makeTempFolder("calventa-test-home");  // tests check path() before use
    env_->set("HOME", dir_);
    env_->set("XDG_CONFIG_HOME", dir_ + "/config");
    env_->set("XDG_CACHE_HOME", dir_ + "/cache");
    env_->set("XDG_DATA_HOME", dir_ + "/data");
    env_->set("LANG", "en_US.UTF-8");
    // The same folders by their Windows names.
    env_->set("APPDATA", dir_ + "/config");
    env_->set("LOCALAPPDATA", dir_ + "/cache");
  }
  ~PrivateHome() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

  const std::string& path() const { return dir_; }
  std::string configDir() const { return dir_ + "/config/Calventa"; }
  std::string settingsPath() const { return configDir() + "/settings.json"; }
  // The variables a process in this home would see; tests may change them.
  const std::shared_ptr<MapEnvironment>& environment() const { return env_; }

 private:
  std::string dir_;
  std::shared_ptr<MapEnvironment> env_ = std::make_shared<MapEnvironment>();
};

}  // namespace calventa::testing
