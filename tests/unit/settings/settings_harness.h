// The settings tests use the shared controller fixture; by default the
// settings process, whose controller registers no hotkey.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fakes/controller_fixture.h"

namespace calventa::testing {

struct SettingsHarness : Controller {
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
  explicit SettingsHarness(Options o)
      : Controller(o.mode, false, false,
                   ControllerExtras{o.withSidebar, false, std::move(o.beforeConstruction), {}}) {}
  fakes::FakeHotkey* hotkey = fake.hotkey.get();
};

}  // namespace calventa::testing
