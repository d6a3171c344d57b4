#include "app/app_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_home.h"

namespace calventa::app {
namespace {

using Settings = calventa::testing::TempHomeTest;

const std::vector<std::string> kDefaultCategories{"top", "technology", "ai"};

void expectDefaults(const AppSettings& s) {
  EXPECT_EQ(s.UISizePercent, 100);
  EXPECT_EQ(s.GlobalHotkey, "Ctrl+Alt+Space");
  EXPECT_EQ(s.ThemeMode, "system");
  EXPECT_EQ(s.Sidebar.WeatherLocation.Query, "New York");
  EXPECT_EQ(s.Sidebar.WeatherLocation.Name, "New York");
  EXPECT_EQ(s.Sidebar.WeatherLocation.Latitude, 0);
  EXPECT_EQ(s.Sidebar.NewsCategories, kDefaultCategories);
}

TEST_F(Settings, ConfigFolderFollowsXdgAndIsCreated) {
  auto dir = appConfigDir(env());
  ASSERT_TRUE(dir.ok()) << dir.message();
  EXPECT_EQ(*dir, configDir());
  struct stat st;
  ASSERT_EQ(::stat(configDir().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(*appSettingsFilePath(env()), configDir() + "/settings.json");
  EXPECT_EQ(*sidebarCacheFilePath(env()), configDir() + "/sidebar_cache.json");

  // A relative XDG_CONFIG_HOME is not a valid value: HOME/.config is used.
  env().set("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(*appConfigDir(env()), root_ + "/.config/Calventa");
  env().unset("XDG_CONFIG_HOME");
  env().unset("HOME");
  EXPECT_FALSE(appConfigDir(env()).ok());
  EXPECT_FALSE(appSettingsFilePath(env()).ok());
  expectDefaults(loadAppSettings(env()));
  EXPECT_FALSE(saveAppSettings(AppSettings{}, env()).ok());
}

TEST_F(Settings, NoFileGivesDefaultsAndCreatesNoFile) {
  expectDefaults(loadAppSettings(env()));
  EXPECT_FALSE(exists(settingsPath()));
  EXPECT_TRUE(entries(configDir()).empty());
}

TEST_F(Settings, ZhLocaleDefaultsToShanghai) {
  env().set("LC_ALL", "zh_CN.UTF-8");
  AppSettings s = loadAppSettings(env());
  EXPECT_EQ(s.Sidebar.WeatherLocation.Query, "Shanghai");
  EXPECT_EQ(s.Sidebar.WeatherLocation.Name, "Shanghai");
}

TEST_F(Settings, SingleKeyFileKeepsOtherDefaults) {
  writeFile(settingsPath(), R"({"themeMode": "  Dark  "})");
  AppSettings s = loadAppSettings(env());
  EXPECT_EQ(s.ThemeMode, "dark");
  s.ThemeMode = "system";
  expectDefaults(s);
}

TEST_F(Settings, SizeIsClampedOnLoadAndSave) {
  const std::pair<int64_t, int64_t> cases[] = {
      {-5, 100}, {0, 100}, {1, 50}, {10, 50}, {49, 50}, {50, 50}, {120, 120}, {180, 180}, {181, 180},
      {INT64_MAX, 180}, {INT64_MIN, 100}};
  for (auto [stored, loaded] : cases) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(clampUISizePercent(stored), loaded);
    writeFile(settingsPath(), "{\"uiSizePercent\": " + std::to_string(stored) + "}");
    EXPECT_EQ(loadAppSettings(env()).UISizePercent, loaded);
    AppSettings s;
    s.UISizePercent = stored;
    ASSERT_TRUE(saveAppSettings(s, env()).ok());
    EXPECT_NE(readFile(settingsPath()).find("\"uiSizePercent\": " + std::to_string(loaded) + ","),
              std::string::npos);
  }
}

TEST_F(Settings, StoredHotkeyAndThemeAreNormalised) {
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"alt+ctrl+k", "Ctrl+Alt+K", "LIGHT", "light"},
      {"Win+K", "Ctrl+Alt+Space", " dark", "dark"},
      {"   ", "Ctrl+Alt+Space", "blue", "system"},
      {"shift+F05", "Shift+F5", "", "system"},
  };
  for (const auto& [hotkey, wantHotkey, theme, wantTheme] : cases) {
    SCOPED_TRACE(hotkey);
    nlohmann::ordered_json j = {{"globalHotkey", hotkey}, {"themeMode", theme}};
    writeFile(settingsPath(), j.dump());
    AppSettings s = loadAppSettings(env());
    EXPECT_EQ(s.GlobalHotkey, wantHotkey);
    EXPECT_EQ(s.ThemeMode, wantTheme);
  }
  EXPECT_EQ(normalizeThemeMode(" Light\t"), "light");
  EXPECT_EQ(normalizeThemeMode("System"), "system");
}

TEST_F(Settings, SidebarRecordIsNormalisedOnLoad) {
  writeFile(settingsPath(), R"({"sidebar": {
      "weatherLocation": {"query": " Paris ", "name": "", "country": "France", "latitude": 48.85, "longitude": 2.35},
      "newsCategories": ["TOP", " top ", "sports", "world"]}})");
  AppSettings s = loadAppSettings(env());
  EXPECT_EQ(s.Sidebar.WeatherLocation.Query, "Paris");
  EXPECT_EQ(s.Sidebar.WeatherLocation.Name, "Paris");
  EXPECT_EQ(s.Sidebar.WeatherLocation.Country, "France");
  EXPECT_DOUBLE_EQ(s.Sidebar.WeatherLocation.Latitude, 48.85);
  EXPECT_EQ(s.Sidebar.NewsCategories, (std::vector<std::string>{"top", "world"}));

  // Only unknown categories: the defaults come back.
  writeFile(settingsPath(), R"({"sidebar": {"newsCategories": ["sports"]}})");
  EXPECT_EQ(loadAppSettings(env()).Sidebar.NewsCategories, kDefaultCategories);
}

TEST_F(Settings, MalformedFileGivesFallbackWithEmptySidebar) {
  const char* cases[] = {
      "",
      "{",
      "{\"themeMode\": \"dark\",}",
      "[]",
      "42",
      R"({"themeMode": "dark"} trailing)",
  };
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    writeFile(settingsPath(), content);
    AppSettings s = loadAppSettings(env());
    EXPECT_EQ(s.UISizePercent, 100);
    EXPECT_EQ(s.GlobalHotkey, "Ctrl+Alt+Space");
    EXPECT_EQ(s.ThemeMode, "system");
    EXPECT_EQ(s.Sidebar.WeatherLocation.Query, "");
    EXPECT_EQ(s.Sidebar.WeatherLocation.Name, "");
    EXPECT_TRUE(s.Sidebar.NewsCategories.empty());
  }
}

TEST_F(Settings, LenientWhereTheFormatAllows) {
  // null keeps defaults, unknown keys are ignored, keys match in any case.
  writeFile(settingsPath(), R"({"UISIZEPERCENT": 130, "themeMode": null, "extra": {"x": [1]},
      "Sidebar": {"WeatherLocation": {"Latitude": 5}, "newsCategories": null}})");
  AppSettings s = loadAppSettings(env());
  EXPECT_EQ(s.UISizePercent, 130);
  EXPECT_EQ(s.ThemeMode, "system");
  // A stored location is never laid over the default city: one without a
  // name or query is no place, and the default city comes back whole.
  EXPECT_EQ(s.Sidebar.WeatherLocation.Query, "New York");
  EXPECT_EQ(s.Sidebar.WeatherLocation.Latitude, 0);
  EXPECT_EQ(s.Sidebar.NewsCategories, kDefaultCategories);

  writeFile(settingsPath(), "null");
  expectDefaults(loadAppSettings(env()));
}

TEST_F(Settings, SaveWritesTheExactFormat) {
  AppSettings s;
  s.UISizePercent = 135;
  s.GlobalHotkey = "alt+ctrl+space";
  s.ThemeMode = " Dark";
  s.Sidebar.WeatherLocation = {"Berlin", "Berlin", "Land Berlin", "Germany", "Europe/Berlin", 52.52, 13.41};
  s.Sidebar.NewsCategories = {"WORLD", "ai", "ai"};
  ASSERT_TRUE(saveAppSettings(s, env()).ok());
  EXPECT_EQ(readFile(settingsPath()), R"({
  "uiSizePercent": 135,
  "globalHotkey": "Ctrl+Alt+Space",
  "themeMode": "dark",
  "sidebar": {
    "weatherLocation": {
      "query": "Berlin",
      "name": "Berlin",
      "admin1": "Land Berlin",
      "country": "Germany",
      "timezone": "Europe/Berlin",
      "latitude": 52.52,
      "longitude": 13.41
    },
    "newsCategories": [
      "world",
      "ai"
    ]
  }
})");
  struct stat st;
  ASSERT_EQ(::stat(settingsPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Only the file: no temporary file is left beside it.
  EXPECT_EQ(entries(configDir()), std::vector<std::string>{"settings.json"});

  AppSettings back = loadAppSettings(env());
  EXPECT_EQ(back.UISizePercent, 135);
  EXPECT_EQ(back.ThemeMode, "dark");
  EXPECT_EQ(back.Sidebar.WeatherLocation.Timezone, "Europe/Berlin");
  EXPECT_EQ(back.Sidebar.NewsCategories, (std::vector<std::string>{"world", "ai"}));
}

TEST_F(Settings, SaveKeepsTheModeOfAnExistingFile) {
  ASSERT_TRUE(saveAppSettings(AppSettings{}, env()).ok());
  ASSERT_EQ(::chmod(settingsPath().c_str(), 0600), 0);
  ASSERT_TRUE(saveAppSettings(AppSettings{}, env()).ok());
  struct stat st;
  ASSERT_EQ(::stat(settingsPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Settings, ARecordTheReaderWouldRefuseIsNotSaved) {
  ASSERT_TRUE(saveAppSettings(AppSettings{}, env()).ok());
  const std::string before = readFile(settingsPath());
  AppSettings big;
  big.Sidebar.WeatherLocation = {"q", std::string(2 << 20, 'n'), "", "", "", 1, 2};
  Status st = saveAppSettings(big, env());
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.message().rfind("cannot save settings: ", 0), 0u) << st.message();
  EXPECT_NE(st.message().find("more than the 1 MiB that can be read back"), std::string::npos)
      << st.message();
  EXPECT_EQ(readFile(settingsPath()), before);
}

TEST_F(Settings, FailedReplaceLeavesNoTemporaryFile) {
  // A folder where the file should be: nothing is written, nothing left over.
  std::filesystem::create_directories(settingsPath());
  Status st = saveAppSettings(AppSettings{}, env());
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.message().rfind("cannot save settings: ", 0), 0u) << st.message();
  EXPECT_EQ(entries(configDir()), std::vector<std::string>{"settings.json"});
  // An unreadable "file" loads like no file.
  expectDefaults(loadAppSettings(env()));
}

}  // namespace
}  // namespace calventa::app
