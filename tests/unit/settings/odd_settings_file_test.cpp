// The controller over a settings file a careless or hostile user left: it
// starts with the defaults for what it could not read, a theme change through
// the bound method fails with the file's name, and the file stays as it was.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "fakes/waits.h"
#include "settings_harness.h"

namespace calventa::app {
namespace {

namespace fs = std::filesystem;
using testing::PrivateHome;
using testing::SettingsHarness;

using calventa::testing::fingerprint;

struct OddSettings {
  const char* name;
  std::function<void(const std::string& path)> make;
};

TEST(OddSettingsFile, StartsWithDefaultsAndThemeChangeLeavesTheFile) {
  const OddSettings cases[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"folder", [](const std::string& p) { fs::create_directories(p); }},
      {"not JSON", [](const std::string& p) { std::ofstream(p) << "{\"themeMode\": \"light\""; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = SettingsHarness::shellProfile();
    std::string before;
    options.beforeConstruction = [&](PrivateHome& home) {
      fs::create_directories(home.configDir());
      c.make(home.settingsPath());
      before = fingerprint(home.settingsPath());
    };
    SettingsHarness h(options);
    h.start();
    UIState s = h.app->GetState();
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
}

TEST(OddSettingsFile, OneWrongValueKeepsEveryOtherSettingThroughASetter) {
  auto options = SettingsHarness::shellProfile();
  options.beforeConstruction = [](PrivateHome& home) {
    fs::create_directories(home.configDir());
    std::ofstream(home.settingsPath())
        << R"({"uiSizePercent": 150.0, "themeMode": "light", "globalHotkey": "Alt+Shift+K",
              "sidebar": {"newsCategories": ["world"]}})";
  };
  SettingsHarness h(options);
  h.start();
  UIState s = h.app->GetState();
  EXPECT_EQ(s.UISizePercent, 100);  // the one value that does not fit
  EXPECT_EQ(s.ThemeMode, "light");
  EXPECT_EQ(s.GlobalHotkey, "Alt+Shift+K");
  EXPECT_EQ(s.SidebarSettings.NewsCategories, std::vector<std::string>{"world"});

  auto r = h.app->callMethod("SetThemeMode", nlohmann::ordered_json::array({"dark"}));
  ASSERT_TRUE(r.ok()) << r.message();
  AppSettings file = h.otherProcessStore()->load();
  EXPECT_EQ(file.ThemeMode, "dark");
  EXPECT_EQ(file.GlobalHotkey, "Alt+Shift+K");
  EXPECT_EQ(file.Sidebar.NewsCategories, std::vector<std::string>{"world"});
  // The original is kept beside the repaired file.
  size_t copies = 0;
  for (const auto& e : fs::directory_iterator(h.home.configDir()))
    if (e.path().filename().string().rfind("settings.json.bad-", 0) == 0) ++copies;
  EXPECT_EQ(copies, 1u);
  h.app->shutdown(h.shell);
}

}  // namespace
}  // namespace calventa::app
