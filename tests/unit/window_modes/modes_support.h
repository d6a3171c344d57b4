// A shell-profile controller over fakes whose hover monitor is driven by the
// test: no ticker runs, time moves only through the fake clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/app.h"
#include "fakes/fakes.h"
#include "unit/controller/app_test_support.h"

namespace calventa::testing {

using namespace std::chrono_literals;

struct Modes {
  TempHome home;
  fakes::FakePlatform fake;
  fakes::FakeWindowShell shell;
  std::vector<std::string> launched;
  // Runs once inside the next pause of a transition (see FakeClock::onSleep).
  std::function<void()> duringPause;
  std::unique_ptr<app::App> app;
  bool started = false;

  explicit Modes(const std::string& mode = "shell", bool showOnStart = false) {
    fake.clock->onSleep = [this](fakes::FakeClock::duration) {
      if (!duringPause) return;
      auto fn = std::move(duringPause);
      duringPause = nullptr;
      fn();
    };
    app::AppDeps deps;
    deps.platform = fake.bundle();
    deps.hoverPollPeriod = 0ms;
    deps.makeSidebar = [](const sidebar::ServiceConfig&) { return std::unique_ptr<sidebar::Service>(); };
    deps.executablePath = [] { return Result<std::string>(std::string("/opt/calventa/bin/calventa")); };
    deps.startProcess = [this](const std::vector<std::string>& argv, const std::string& dir) {
      std::string line = dir + ":";
      for (const auto& a : argv) line += " " + a;
      launched.push_back(line);
      return Status::Ok();
    };
    deps.closeExistingWindow = [](const std::string&) { return true; };
    deps.returnFreeMemory = [] {};
    app = app::NewApp(35, 35, 732, 423, 860, 720, app::AppOptions{mode, showOnStart, true},
                      std::move(deps));
  }

  ~Modes() {
    if (started) app->shutdown(shell);
  }

  // Start-up and page-ready, then past the pause that follows a presentation.
  void start() {
    app->startup(shell);
    app->domReady(shell);
    started = true;
    fake.clock->advance(400ms);
  }

  app::UIState state() { return app->GetState(); }
  std::string mode() { return state().ViewMode; }

  Rect window() {
    std::lock_guard lock(fake.placement->mu);
    return fake.placement->windowRect;
  }
  void setWindow(const Rect& r) {
    std::lock_guard lock(fake.placement->mu);
    fake.placement->windowRect = r;
  }
  void pointAt(int64_t x, int64_t y) {
    std::lock_guard lock(fake.placement->mu);
    fake.placement->cursor = Point{x, y};
  }
  std::vector<std::string> regions() {
    std::lock_guard lock(fake.placement->mu);
    return fake.placement->regions;
  }
  std::string lastRegion() {
    auto r = regions();
    return r.empty() ? std::string() : r.back();
  }

  // The orb's square on the screen as the window and the state place it.
  Rect orbOnScreen() {
    Rect w = window();
    auto s = state();
    auto m = app->metrics();
    Rect r;
    r.Left = w.Left + s.OrbLeft;
    r.Top = w.Top + s.OrbTop;
    r.Right = r.Left + m.orbWidth;
    r.Bottom = r.Top + m.orbHeight;
    return r;
  }
  void pointAtOrb() {
    Rect o = orbOnScreen();
    pointAt((o.Left + o.Right) / 2, (o.Top + o.Bottom) / 2);
  }

  // One tick of the hover monitor, then the 120 ms to the next one.
  void poll() {
    app->pollHoverState();
    fake.clock->advance(120ms);
  }
};

}  // namespace calventa::testing
