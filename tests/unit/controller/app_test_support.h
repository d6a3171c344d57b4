// A controller over fakes, with a private HOME so no user file is touched.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "fakes/fakes.h"
#include "fakes/private_home.h"

namespace calventa::testing {

using TempHome = PrivateHome;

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
