// A controller over fakes, with a private HOME so no user file is touched.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "fakes/fakes.h"

namespace calventa::testing {

class TempHome {
 public:
  TempHome() {
    char tmpl[] = "/tmp/calventa-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                          "XDG_RUNTIME_DIR", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = getenv(v);
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "en_US.UTF-8", 1);
  }
  ~TempHome() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Harness {
  TempHome home;
  fakes::FakePlatform fake;
  fakes::FakeWindowShell shell;
  std::vector<std::string> launched;
  std::vector<std::string> closedClasses;
  int sidebarsMade = 0;
  std::unique_ptr<app::App> app;

  explicit Harness(const std::string& mode, bool showOnStart = false, bool keepIcons = false) {
    app::AppDeps deps;
    deps.platform = fake.bundle();
    deps.makeSidebar = [this](const sidebar::ServiceConfig&) {
      ++sidebarsMade;
      return std::unique_ptr<sidebar::Service>();
    };
    deps.executablePath = [] { return Result<std::string>(std::string("/opt/calventa/bin/calventa")); };
    deps.startProcess = [this](const std::vector<std::string>& argv, const std::string& dir) {
      std::string line = dir + ":";
      for (const auto& a : argv) line += " " + a;
      launched.push_back(line);
      return Status::Ok();
    };
    deps.closeExistingWindow = [this](const std::string& cls) {
      closedClasses.push_back(cls);
      return true;
    };
    deps.returnFreeMemory = [] {};
    app = app::NewApp(35, 35, 732, 423, 860, 720, app::AppOptions{mode, showOnStart, keepIcons},
                      std::move(deps));
  }

  // Start-up and page-ready as the shell runs them.
  void start() {
    app->startup(shell);
    app->domReady(shell);
  }
};

}  // namespace calventa::testing
