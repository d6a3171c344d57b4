// A controller over fakes in a private home: the one fixture of the
// controller, window-mode and settings tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/hotkey_binding.h"
#include "app/settings_store.h"
#include "fakes/fakes.h"
#include "fakes/private_home.h"
#include "locale/locale.h"
#include "sidebar/service.h"

namespace calventa::testing {

struct ControllerExtras {
  // A real sidebar service whose feeds point at a closed local port.
  bool withSidebar = false;
  // No hover ticker: the test drives the polls.
  bool driveHover = false;
  // Runs before the controller is built (to leave files in the home).
  std::function<void(PrivateHome&)> beforeConstruction;
  std::function<void(app::AppDeps&)> tweak;
};

inline platform::HotkeyChord chordOf(const std::string& binding) {
  auto b = app::parseGlobalHotkeyBinding(binding);
  return b ? b->chord : platform::HotkeyChord{};
}

class Controller {
 public:
  PrivateHome home;
  fakes::FakePlatform fake;
  fakes::FakeWindowShell shell;
  std::vector<std::string>& launched = fake.processes->launched;      // "dir: argv..."
  std::vector<std::string>& closedClasses = fake.instances->closed;  // windows asked to close
  std::vector<std::string> resolved;       // queries the city resolver was asked for
  int sidebarsMade = 0;
  sidebar::Service* sidebarService = nullptr;
  // Runs once inside the next pause of a transition (see FakeClock::onSleep).
  std::function<void()> duringPause;
  std::unique_ptr<app::App> app;

  explicit Controller(const std::string& mode, bool showOnStart = false, bool keepIcons = false,
                      ControllerExtras extras = {}) {
    if (extras.beforeConstruction) extras.beforeConstruction(home);
    fake.clock->onSleep = [this](fakes::FakeClock::duration) {
      if (!duringPause) return;
      auto fn = std::move(duringPause);
      duringPause = nullptr;
      fn();
    };
    app::AppDeps deps;
    deps.platform = fake.bundle();
    deps.environment = home.environment();
    if (extras.driveHover) deps.hoverPollPeriod = std::chrono::milliseconds(0);
    bool withSidebar = extras.withSidebar;
    deps.makeSidebar = [this, withSidebar](const sidebar::ServiceConfig& config) {
      ++sidebarsMade;
      if (!withSidebar) return std::unique_ptr<sidebar::Service>();
      sidebar::ServiceConfig c = config;
      c.cachePath.clear();
      c.httpTimeout = std::chrono::milliseconds(500);
      for (std::string* base : {&c.geocodingBase, &c.forecastBase, &c.bbcBase, &c.techcrunchBase})
        *base = "http://127.0.0.1:9";
      auto service = std::make_unique<sidebar::Service>(c);
      sidebarService = service.get();
      return service;
    };
    deps.resolveWeatherLocation = [this](const std::string& q,
                                         const std::string&) -> Result<sidebar::WeatherLocation> {
      resolved.push_back(q);
      std::string t = q;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      while (!t.empty() && t.front() == ' ') t.erase(0, 1);
      if (t.empty()) return Error("weather location is empty");
      if (t == "Nowhere") return Error("no weather location matches \"Nowhere\"");
      return sidebar::WeatherLocation{t, t, "Île-de-France", "France", "Europe/Paris", 48.85, 2.35};
    };
    if (extras.tweak) extras.tweak(deps);
    auto appMode = app::appModeFromString(mode);
    app = app::NewApp(app::kDefaultBaseMetrics,
                      app::AppOptions{appMode.value_or(app::AppMode::Shell), showOnStart, keepIcons},
                      std::move(deps));
  }

  // Start-up and page-ready as the shell runs them.
  void start() {
    app->startup(shell);
    app->domReady(shell);
  }

  app::UIState state() { return app->GetState(); }
  size_t eventCount() const { return shell.events().size(); }

  // The settings file as another process sees it.
  std::shared_ptr<app::SettingsStore> otherProcessStore() const {
    return app::NewFileSettingsStore(app::configDirFor(*home.environment()),
                                     locale::Detect(*home.environment()));
  }
  std::string readSettingsFile() const {
    std::ifstream in(home.settingsPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool settingsFileExists() const { return std::filesystem::exists(home.settingsPath()); }
  // What the other process would do: its own load-modify-save.
  template <class Fn>
  void otherProcessChanges(Fn change) {
    auto store = otherProcessStore();
    app::AppSettings s = store->load();
    change(s);
    ASSERT_TRUE(store->save(s).ok());
  }
};

}  // namespace calventa::testing
