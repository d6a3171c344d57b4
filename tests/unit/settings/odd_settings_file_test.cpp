// The controller over a settings file a careless or hostile user left: it
// starts with the defaults for what it could not read, a theme change through
// the bound method fails with the file's name, and the file stays as it was.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "odd_settings.h"

namespace calventa::app {
namespace {

namespace fs = std::filesystem;
using testing::PrivateHome;
using testing::SettingsHarness;
using testing::OddSettings;
using testing::expectDefaultsAndFileKept;

TEST(OddSettingsFile, StartsWithDefaultsAndThemeChangeLeavesTheFile) {
  const OddSettings cases[] = {
      {"folder", [](const std::string& p) { fs::create_directories(p); }},
      {"not JSON", [](const std::string& p) { std::ofstream(p) << "{\"themeMode\": \"light\""; }},
  };
  for (const auto& c : cases) expectDefaultsAndFileKept(c);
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
