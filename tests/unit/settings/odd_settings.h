// A settings file a careless or hostile user left, and what the controller
// must make of it: the defaults for what it could not read, a theme change
// through the bound method failing with the file's name, the file as it was.
#pragma once

#include <filesystem>
#include <functional>

#include "fakes/waits.h"
#include "settings_harness.h"

namespace calventa::testing {

struct OddSettings {
  const char* name;
  std::function<void(const std::string& path)> make;
};

inline void expectDefaultsAndFileKept(const OddSettings& c) {
  SCOPED_TRACE(c.name);
  auto options = SettingsHarness::shellProfile();
  std::string before;
  options.beforeConstruction = [&](PrivateHome& home) {
    std::filesystem::create_directories(home.configDir());
    c.make(home.settingsPath());
    before = fingerprint(home.settingsPath());
  };
  SettingsHarness h(options);
  h.start();
  app::UIState s = h.app->GetState();
  EXPECT_EQ(s.UISizePercent, 100);
  EXPECT_EQ(s.ThemeMode, "system");
  EXPECT_EQ(s.GlobalHotkey, "Ctrl+Alt+Space");

  auto r = h.app->callMethod("SetThemeMode", nlohmann::ordered_json::array({"dark"}));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find(h.home.settingsPath()), std::string::npos) << r.message();
  EXPECT_EQ(h.app->GetState().ThemeMode, "system");
  EXPECT_EQ(fingerprint(h.home.settingsPath()), before);
  h.app->shutdown(h.shell);
}

}  // namespace calventa::testing
