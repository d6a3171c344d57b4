// The shared controller fixture in the shell profile with the hover monitor
// driven by the test: no ticker runs, time moves only through the fake clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fakes/controller_fixture.h"

namespace calventa::testing {

using namespace std::chrono_literals;

struct Modes : Controller {
  // before: runs before the controller is built (to leave files in the home).
  explicit Modes(const std::string& mode = "shell", bool showOnStart = false,
                 std::function<void(PrivateHome&)> before = {})
      : Controller(mode, showOnStart, true, ControllerExtras{false, true, std::move(before), {}}) {}

  // Start-up and page-ready, then past the pause that follows a presentation.
  void start() {
    Controller::start();
    fake.clock->advance(400ms);
  }

  std::string mode() { return toString(state().ViewMode); }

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
    auto m = app->modes().geometry().metrics();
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
    app->hoverMonitor().poll();
    fake.clock->advance(120ms);
  }

  // What the pointer source sends when the pointer moves or a window changes.
  void notice() { ASSERT_TRUE(fake.pointerMotion->notice()) << "no one listens to pointer notices"; }
  // One tick if the monitor is awake (none while it sleeps), then 120 ms.
  bool tick() {
    bool ran = app->hoverMonitor().runDueTick();
    fake.clock->advance(120ms);
    return ran;
  }
  // Ticks until the monitor sleeps; how many ran (limit: it still ticks).
  int ticksUntilAsleep(int limit = 40) {
    int n = 0;
    while (n < limit && tick()) ++n;
    return n;
  }
};

}  // namespace calventa::testing
