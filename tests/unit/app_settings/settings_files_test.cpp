// The settings and folder files as a careless or hostile user leaves them:
// one value of the wrong type, a FIFO, a link to /dev/zero, a huge file, a
// folder, text that is not JSON. Nothing hangs, nothing valid is lost, and
// nothing the user could still need is written over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "fakes/waits.h"
#include "app/app_folders.h"
#include "app/app_settings.h"
#include "app/settings_store.h"
#include "temp_home.h"

namespace calventa::app {
namespace {

namespace fs = std::filesystem;
using SettingsFiles = calventa::testing::TempHomeTest;

const std::vector<std::string> kDefaultCategories{"top", "technology", "ai"};

// Reading leaves a home as it was; only a save makes the folder.
TEST_F(SettingsFiles, OnlyASaveCreatesTheFolder) {
  auto settings = NewFileSettingsStore(configDirFor(env()), "en-US");
  auto folders = NewFileFolderStore(configDirFor(env()));
  EXPECT_EQ(settings->load().ThemeMode, "system");
  auto list = folders->load();
  ASSERT_TRUE(list.ok()) << list.message();
  EXPECT_TRUE(list->empty());
  auto modified = folders->modifiedUnixMilli();
  ASSERT_TRUE(modified.ok()) << modified.message();
  EXPECT_EQ(*modified, 0);
  EXPECT_FALSE(exists(configDir()));

  AppSettings s = settings->load();
  s.ThemeMode = "dark";
  ASSERT_TRUE(settings->save(s).ok());
  EXPECT_TRUE(exists(settingsPath()));
  EXPECT_EQ(settings->load().ThemeMode, "dark");
}

// Each case stores theme "dark", Paris and the "world" category beside one
// value that does not fit; that value alone falls back.
TEST_F(SettingsFiles, AWrongValueFallsBackAlone) {
  struct Case {
    const char* extra;
    const char* key;
  } cases[] = {
      {R"("uiSizePercent": 150.0)", "uiSizePercent"},
      {R"("uiSizePercent": "120")", "uiSizePercent"},
      {R"("uiSizePercent": 1e2)", "uiSizePercent"},
      {R"("uiSizePercent": 9223372036854775808)", "uiSizePercent"},
      {R"("globalHotkey": 5)", "globalHotkey"},
      {R"("globalHotkey": ["Ctrl"])", "globalHotkey"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    writeFile(settingsPath(), std::string(R"({"themeMode": "dark", )") + c.extra +
                                  R"(, "sidebar": {"weatherLocation": {"query": "Paris", "name": "Paris",
                                  "latitude": 48.85, "longitude": 2.35}, "newsCategories": ["world"]}})");
    LoadedSettings loaded = loadAppSettingsFile(env());
    const AppSettings& s = loaded.settings;
    EXPECT_EQ(s.ThemeMode, "dark");
    EXPECT_EQ(s.UISizePercent, 100);
    EXPECT_EQ(s.GlobalHotkey, "Ctrl+Alt+Space");
    EXPECT_EQ(s.Sidebar.WeatherLocation.Name, "Paris");
    EXPECT_EQ(s.Sidebar.WeatherLocation.Latitude, 48.85);
    EXPECT_EQ(s.Sidebar.NewsCategories, std::vector<std::string>{"world"});
    ASSERT_FALSE(loaded.problem.ok());
    EXPECT_NE(loaded.problem.message().find(settingsPath()), std::string::npos);
    EXPECT_NE(loaded.problem.message().find(std::string(c.key) + ": "), std::string::npos)
        << loaded.problem.message();
    // The public loader gives the same record.
    EXPECT_EQ(loadAppSettings(env()).ThemeMode, "dark");
  }
}

TEST_F(SettingsFiles, AWrongSidebarValueFallsBackAlone) {
  struct Case {
    const char* sidebar;
    const char* key;
    std::string name;
    double latitude;
    std::vector<std::string> categories;
  } cases[] = {
      {R"([])", "sidebar", "New York", 0, kDefaultCategories},
      {R"({"weatherLocation": "Paris", "newsCategories": ["world"]})", "sidebar.weatherLocation",
       "New York", 0, {"world"}},
      {R"({"weatherLocation": {"name": "Paris", "latitude": 48.85, "longitude": 2.35},
           "newsCategories": "top"})", "sidebar.newsCategories", "Paris", 48.85, kDefaultCategories},
      {R"({"weatherLocation": {"name": "Paris", "latitude": 48.85, "longitude": 2.35},
           "newsCategories": [1]})", "sidebar.newsCategories", "Paris", 48.85, kDefaultCategories},
      // A coordinate that does not fit drops both: half a place is a wrong place.
      {R"({"weatherLocation": {"name": "Paris", "latitude": "48", "longitude": 2.35}})",
       "sidebar.weatherLocation.latitude", "Paris", 0, kDefaultCategories},
      {R"({"weatherLocation": {"name": "Paris", "latitude": 48.85, "longitude": 200}})",
       "sidebar.weatherLocation.longitude", "Paris", 0, kDefaultCategories},
      {R"({"weatherLocation": {"name": 7, "query": "Paris", "latitude": 48.85, "longitude": 2.35}})",
       "sidebar.weatherLocation.name", "Paris", 48.85, kDefaultCategories},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sidebar);
    writeFile(settingsPath(), std::string(R"({"themeMode": "light", "uiSizePercent": 130, "sidebar": )") +
                                  c.sidebar + "}");
    LoadedSettings loaded = loadAppSettingsFile(env());
    const AppSettings& s = loaded.settings;
    EXPECT_EQ(s.ThemeMode, "light");
    EXPECT_EQ(s.UISizePercent, 130);
    EXPECT_EQ(s.Sidebar.WeatherLocation.Name, c.name);
    EXPECT_EQ(s.Sidebar.WeatherLocation.Latitude, c.latitude);
    if (c.latitude == 0) {
      EXPECT_EQ(s.Sidebar.WeatherLocation.Longitude, 0);
    }
    EXPECT_EQ(s.Sidebar.NewsCategories, c.categories);
    EXPECT_NE(loaded.problem.message().find(std::string(c.key) + ": "), std::string::npos)
        << loaded.problem.message();
  }
}

TEST_F(SettingsFiles, AStoredLocationReplacesTheDefaultWhole) {
  writeFile(settingsPath(),
            R"({"sidebar": {"weatherLocation": {"query": "Paris", "latitude": 48.8, "longitude": 2.3}}})");
  LoadedSettings loaded = loadAppSettingsFile(env());
  const auto& loc = loaded.settings.Sidebar.WeatherLocation;
  EXPECT_TRUE(loaded.problem.ok()) << loaded.problem.message();
  EXPECT_EQ(loc.Query, "Paris");
  EXPECT_EQ(loc.Name, "Paris");  // never the default city's "New York"
  EXPECT_EQ(loc.Admin1, "");
  EXPECT_EQ(loc.Latitude, 48.8);
  EXPECT_EQ(loc.Longitude, 2.3);
}

TEST_F(SettingsFiles, SavingOverAWrongValueKeepsTheOriginalAside) {
  const std::string original = R"({"themeMode": "dark", "uiSizePercent": 150.0})";
  writeFile(settingsPath(), original);
  AppSettings s = loadAppSettings(env());
  s.GlobalHotkey = "Alt+Shift+K";
  ASSERT_TRUE(saveAppSettings(s, env()).ok());
  AppSettings back = loadAppSettings(env());
  EXPECT_EQ(back.ThemeMode, "dark");  // the valid value survived the setter
  EXPECT_EQ(back.GlobalHotkey, "Alt+Shift+K");
  std::vector<std::string> names = entries(configDir());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "settings.json");
  EXPECT_EQ(names[1].rfind("settings.json.bad-", 0), 0u) << names[1];
  EXPECT_EQ(readFile(configDir() + "/" + names[1]), original);
  // The file is whole now: a second save keeps no second copy.
  ASSERT_TRUE(saveAppSettings(back, env()).ok());
  EXPECT_EQ(entries(configDir()).size(), 2u);
}

// What makes a file unusable, and how to make it.
struct OddFile {
  const char* name;
  std::function<void(const std::string& path)> make;
};

std::vector<OddFile> oddFiles() {
  return {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"folder", [](const std::string& p) { fs::create_directories(p + "/inside"); }},
      {"over the limit",
       [](const std::string& p) {
         std::ofstream(p) << "{\"themeMode\": \"dark\", \"pad\": \"" << std::string(17 << 20, 'x')
                          << "\"}";
       }},
      {"not JSON", [](const std::string& p) { std::ofstream(p) << R"({"themeMode": "dark",)"; }},
      {"neither object nor list", [](const std::string& p) { std::ofstream(p) << R"("dark")"; }},
      // Root reads it anyway; run the tests as a user to see the refusal.
      {"no permission", [](const std::string& p) {
         std::ofstream(p) << R"({"themeMode": "dark"})";
         ::chmod(p.c_str(), 0);
       }},
  };
}

using calventa::testing::fingerprint;

TEST_F(SettingsFiles, AnUnusableFileGivesDefaultsAndIsNeverWrittenOver) {
  for (const auto& odd : oddFiles()) {
    SCOPED_TRACE(odd.name);
    if (::geteuid() == 0 && std::string(odd.name) == "no permission") continue;
    fs::remove_all(configDir());
    fs::create_directories(configDir());
    odd.make(settingsPath());
    std::string before = fingerprint(settingsPath());

    LoadedSettings loaded = loadAppSettingsFile(env());
    EXPECT_EQ(loaded.settings.UISizePercent, 100);
    EXPECT_EQ(loaded.settings.ThemeMode, "system");
    ASSERT_FALSE(loaded.problem.ok());
    EXPECT_NE(loaded.problem.message().find(settingsPath()), std::string::npos)
        << loaded.problem.message();

    AppSettings s = loadAppSettings(env());
    s.ThemeMode = "light";
    Status st = saveAppSettings(s, env());
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.message().rfind("cannot save settings: ", 0), 0u) << st.message();
    EXPECT_NE(st.message().find(settingsPath()), std::string::npos) << st.message();
    EXPECT_EQ(fingerprint(settingsPath()), before);
    EXPECT_EQ(entries(configDir()), std::vector<std::string>{"settings.json"});
  }
}

TEST_F(SettingsFiles, AnEmptyFileHoldsNothingToLose) {
  writeFile(settingsPath(), " \n");
  AppSettings s = loadAppSettings(env());
  s.ThemeMode = "dark";
  ASSERT_TRUE(saveAppSettings(s, env()).ok());
  EXPECT_EQ(loadAppSettings(env()).ThemeMode, "dark");
  EXPECT_EQ(entries(configDir()), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsFiles, FoldersFileFollowsTheSameRules) {
  std::string path = *appFoldersFilePath(env());
  for (const auto& odd : oddFiles()) {
    SCOPED_TRACE(odd.name);
    if (::geteuid() == 0 && std::string(odd.name) == "no permission") continue;
    fs::remove_all(configDir());
    fs::create_directories(configDir());
    odd.make(path);
    std::string before = fingerprint(path);
    auto loaded = loadAppFoldersFile(path);
    EXPECT_FALSE(loaded.ok());
    Status st = saveAppFoldersFile(path, {{"a", "A", {"/x"}, {}}});
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.message().rfind("cannot save application folders: ", 0), 0u) << st.message();
    EXPECT_NE(st.message().find(path), std::string::npos) << st.message();
    EXPECT_EQ(fingerprint(path), before);
  }
}

TEST_F(SettingsFiles, AWrongFolderValueFallsBackAlone) {
  std::string path = *appFoldersFilePath(env());
  const std::string original = R"([{"id": "a", "name": 5, "itemPaths": ["/x"]},
      7, {"id": "b", "name": "B", "items": [{"path": "/y"}, "junk", {"path": "/z", "name": []}]}])";
  writeFile(path, original);
  auto loaded = loadAppFoldersFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  ASSERT_EQ(loaded->size(), 2u);
  EXPECT_EQ((*loaded)[0].ID, "a");
  EXPECT_EQ((*loaded)[0].Name, "");
  EXPECT_EQ((*loaded)[0].ItemPaths, std::vector<std::string>{"/x"});
  EXPECT_EQ((*loaded)[1].Name, "B");
  EXPECT_EQ((*loaded)[1].ItemPaths, (std::vector<std::string>{"/y", "/z"}));
  // The page's own lists stay strict.
  EXPECT_FALSE(decodeAppFoldersText(original).ok());

  ASSERT_TRUE(saveAppFoldersFile(path, *loaded).ok());
  std::vector<std::string> names = entries(configDir());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].rfind("app_folders.json.bad-", 0), 0u) << names[1];
  EXPECT_EQ(readFile(configDir() + "/" + names[1]), original);
}

}  // namespace
}  // namespace calventa::app
