// A controller over fakes for the settings tests: private HOME and XDG
// folders, a hotkey backend whose probe and registration fail separately,
// an injected city resolver and, on request, a real sidebar service whose
// feeds point at a closed local port.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/app_settings.h"
#include "fakes/fakes.h"
#include "fakes/private_home.h"
#include "sidebar/service.h"

namespace calventa::testing {

// Probing and registering fail independently, as they can on a real desktop.
class ScriptedHotkey final : public platform::GlobalHotkeyBackend {
 public:
  Status Register(uint32_t mods, uint32_t key, std::shared_ptr<platform::GlobalHotkeyQueue>) override {
    std::lock_guard lock(mu);
    if (registerRefused.count({mods, key}))
      return Error("global hotkey is already in use by another application");
    registered.push_back({mods, key});
    return Status::Ok();
  }
  Status CanRegister(uint32_t mods, uint32_t key) override {
    std::lock_guard lock(mu);
    probes.push_back({mods, key});
    if (probeRefused.count({mods, key}))
      return Error("global hotkey is already in use by another application");
    return Status::Ok();
  }
  Status Unregister() override { return Status::Ok(); }

  std::vector<std::pair<uint32_t, uint32_t>> registeredCopy() {
    std::lock_guard lock(mu);
    return registered;
  }

  std::mutex mu;
  std::set<std::pair<uint32_t, uint32_t>> probeRefused, registerRefused;
  std::vector<std::pair<uint32_t, uint32_t>> probes, registered;
};

struct SettingsHarness {
  PrivateHome home;
  fakes::FakePlatform fake;
  fakes::FakeWindowShell shell;
  std::shared_ptr<ScriptedHotkey> hotkey = std::make_shared<ScriptedHotkey>();
  std::vector<std::string> resolved;  // queries the resolver was asked for
  sidebar::Service* sidebarService = nullptr;
  std::unique_ptr<app::App> app;

  struct Options {
    std::string mode = "settings";
    bool withSidebar = false;
    std::function<void(PrivateHome&)> beforeConstruction;
  };
  static Options shellProfile(bool withSidebar = false) {
    Options o;
    o.mode = "shell";
    o.withSidebar = withSidebar;
    return o;
  }

  explicit SettingsHarness(Options options) {
    if (options.beforeConstruction) options.beforeConstruction(home);
    app::AppDeps deps;
    deps.platform = fake.bundle();
    deps.platform.hotkey = hotkey;
    bool withSidebar = options.withSidebar;
    deps.makeSidebar = [this, withSidebar](const sidebar::ServiceConfig& config) {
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
    deps.executablePath = [] { return Result<std::string>(std::string("/opt/calventa/bin/calventa")); };
    deps.startProcess = [](const std::vector<std::string>&, const std::string&) { return Status::Ok(); };
    deps.closeExistingWindow = [](const std::string&) { return true; };
    deps.returnFreeMemory = [] {};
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
    app = app::NewApp(35, 35, 732, 423, 860, 720, app::AppOptions{options.mode, false, false},
                      std::move(deps));
  }

  void start() {
    app->startup(shell);
    app->domReady(shell);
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
    app::AppSettings s = app::loadAppSettings();
    change(s);
    ASSERT_TRUE(app::saveAppSettings(s).ok());
  }
  size_t eventCount() const { return shell.events().size(); }
};

}  // namespace calventa::testing
