// The bound setters: load-modify-save on the shared file, then apply.
#include <gtest/gtest.h>

#include <thread>

#include "app/hotkey_binding.h"
#include "settings_harness.h"

namespace calventa {
namespace {

using app::AppSettings;
using testing::SettingsHarness;

const std::vector<std::string> kDefaultCategories{"top", "technology", "ai"};

TEST(SettingsState, NoFileShowsDefaultsAndCreatesNoFile) {
  SettingsHarness h({});
  h.start();
  app::UIState s = h.app->GetState();
  EXPECT_EQ(s.UISizePercent, 100);
  EXPECT_EQ(s.GlobalHotkey, "Ctrl+Alt+Space");
  EXPECT_EQ(s.ThemeMode, "system");
  EXPECT_EQ(s.SidebarSettings.WeatherLocation.Query, "New York");
  EXPECT_EQ(s.SidebarSettings.WeatherLocation.Name, "New York");
  EXPECT_EQ(s.SidebarSettings.NewsCategories, kDefaultCategories);
  EXPECT_FALSE(h.settingsFileExists());
  h.app->shutdown(h.shell);
  EXPECT_FALSE(h.settingsFileExists());
}

TEST(SettingsState, MalformedFileGivesEmptySidebarRecordButServiceUsesDefaults) {
  auto options = SettingsHarness::shellProfile(true);
  options.beforeConstruction = [](testing::PrivateHome& home) {
    std::filesystem::create_directories(home.configDir());
    // Not JSON at all (a value of the wrong type would fall back alone).
    std::ofstream(home.settingsPath()) << R"({"themeMode": "dark", "uiSizePercent": 1.5,)";
  };
  SettingsHarness h(options);
  h.start();
  app::UIState s = h.app->GetState();
  EXPECT_EQ(s.ThemeMode, "system");
  EXPECT_EQ(s.SidebarSettings.WeatherLocation.Query, "");
  EXPECT_TRUE(s.SidebarSettings.NewsCategories.empty());
  ASSERT_NE(h.sidebarService, nullptr);
  EXPECT_EQ(h.sidebarService->CurrentSettings().WeatherLocation.Query, "New York");
  EXPECT_EQ(h.sidebarService->CurrentSettings().NewsCategories, kDefaultCategories);
  h.app->shutdown(h.shell);
}

TEST(SetUISizePercent, ClampsSavesAndApplies) {
  SettingsHarness h({});
  h.start();
  const std::pair<int64_t, int64_t> cases[] = {{-5, 100}, {0, 100}, {10, 50}, {120, 120}, {500, 180}};
  for (auto [given, want] : cases) {
    SCOPED_TRACE(given);
    size_t before = h.eventCount();
    auto state = h.app->page().SetUISizePercent(given);
    ASSERT_TRUE(state.ok()) << state.message();
    EXPECT_EQ(state->UISizePercent, want);
    EXPECT_EQ(h.otherProcessStore()->load().UISizePercent, want);
    EXPECT_GT(h.eventCount(), before);
  }
  h.app->shutdown(h.shell);
}

TEST(SetUISizePercent, KeepsWhatTheOtherProcessChangedMeanwhile) {
  SettingsHarness h({});
  h.start();
  ASSERT_TRUE(h.app->page().SetThemeMode("light").ok());
  // The shell process changes the categories and the theme after we loaded ours.
  h.otherProcessChanges([](AppSettings& s) {
    s.ThemeMode = "dark";
    s.Sidebar.NewsCategories = {"world"};
  });
  ASSERT_TRUE(h.app->page().SetUISizePercent(130).ok());
  AppSettings file = h.otherProcessStore()->load();
  EXPECT_EQ(file.UISizePercent, 130);
  EXPECT_EQ(file.ThemeMode, "dark");
  EXPECT_EQ(file.Sidebar.NewsCategories, std::vector<std::string>{"world"});
  h.app->shutdown(h.shell);
}

TEST(SetUISizePercent, SaveErrorChangesNothing) {
  SettingsHarness h({});
  h.start();
  std::filesystem::create_directories(h.home.settingsPath());  // a folder where the file goes
  auto r = h.app->page().SetUISizePercent(150);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find(h.home.settingsPath()), std::string::npos) << r.message();
  EXPECT_EQ(h.app->GetState().UISizePercent, 100);
  auto t = h.app->page().SetThemeMode("dark");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(h.app->GetState().ThemeMode, "system");
  h.app->shutdown(h.shell);
}

TEST(SetThemeMode, NormalisesSavesAndEmits) {
  SettingsHarness h({});
  h.start();
  const std::pair<const char*, const char*> cases[] = {
      {"  DARK ", "dark"}, {"Light", "light"}, {"sepia", "system"}, {"", "system"}};
  for (auto [given, want] : cases) {
    SCOPED_TRACE(given);
    size_t before = h.eventCount();
    auto state = h.app->page().SetThemeMode(given);
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(state->ThemeMode, want);
    EXPECT_EQ(h.otherProcessStore()->load().ThemeMode, want);
    ASSERT_GT(h.eventCount(), before);
    EXPECT_EQ(h.shell.events().back()["themeMode"], want);
  }
  h.app->shutdown(h.shell);
}

TEST(SetGlobalHotkey, SavesCanonicalOrReturnsTheParserError) {
  SettingsHarness h({});
  h.start();
  auto blank = h.app->page().SetGlobalHotkey("   ");
  ASSERT_TRUE(blank.ok()) << blank.message();
  EXPECT_EQ(h.otherProcessStore()->load().GlobalHotkey, "Ctrl+Alt+Space");
  EXPECT_TRUE(h.settingsFileExists());

  std::string before = h.readSettingsFile();
  auto win = h.app->page().SetGlobalHotkey("Win+K");
  ASSERT_FALSE(win.ok());
  EXPECT_EQ(win.message(), "unsupported global hotkey key \"Win\"");
  EXPECT_EQ(h.readSettingsFile(), before);

  auto typed = h.app->page().SetGlobalHotkey("shift + alt + k");
  ASSERT_TRUE(typed.ok()) << typed.message();
  EXPECT_EQ(typed->GlobalHotkey, "Alt+Shift+K");
  EXPECT_EQ(h.otherProcessStore()->load().GlobalHotkey, "Alt+Shift+K");
  // The probe ran for the new combination; the settings process registers nothing.
  ASSERT_FALSE(h.hotkey->probes.empty());
  EXPECT_EQ(h.hotkey->probes.back(),
            testing::chordOf("Alt+Shift+K"));
  EXPECT_TRUE(h.hotkey->registeredCopy().empty());
  h.app->shutdown(h.shell);
}

TEST(SetGlobalHotkey, CombinationHeldElsewhereIsRefusedAndNotSaved) {
  SettingsHarness h({});
  h.hotkey->probeRefused.insert(testing::chordOf("Ctrl+Alt+J"));
  h.start();
  auto r = h.app->page().SetGlobalHotkey("ctrl+alt+j");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "global hotkey is already in use by another application");
  EXPECT_FALSE(h.settingsFileExists());
  EXPECT_EQ(h.app->GetState().GlobalHotkey, "Ctrl+Alt+Space");
  // The active binding is not probed again (it is ours).
  size_t probes = h.hotkey->probes.size();
  ASSERT_TRUE(h.app->page().SetGlobalHotkey("alt+ctrl+space").ok());
  EXPECT_EQ(h.hotkey->probes.size(), probes);
  h.app->shutdown(h.shell);
}

TEST(SetGlobalHotkey, FailedRegistrationRestoresTheStoredBinding) {
  SettingsHarness h(SettingsHarness::shellProfile());
  h.hotkey->registerRefused.insert(testing::chordOf("Ctrl+Shift+L"));
  h.start();
  ASSERT_TRUE(h.app->page().SetGlobalHotkey("Ctrl+Alt+K").ok());
  EXPECT_EQ(h.app->GetState().GlobalHotkey, "Ctrl+Alt+K");
  EXPECT_EQ(h.hotkey->registeredCopy().back(),
            testing::chordOf("Ctrl+Alt+K"));

  auto r = h.app->page().SetGlobalHotkey("ctrl+shift+l");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "global hotkey is already in use by another application");
  EXPECT_EQ(h.otherProcessStore()->load().GlobalHotkey, "Ctrl+Alt+K");
  EXPECT_EQ(h.app->GetState().GlobalHotkey, "Ctrl+Alt+K");
  h.app->shutdown(h.shell);
}

TEST(SetGlobalHotkey, TheRollbackKeepsWhatWasSavedMeanwhile) {
  SettingsHarness h(SettingsHarness::shellProfile());
  auto refused = testing::chordOf("Ctrl+Shift+L");
  h.hotkey->registerRefused.insert(refused);
  // Another process saves while this one tries the new binding.
  h.hotkey->beforeRegister = [&](const platform::HotkeyChord& chord) {
    if (chord != refused) return;
    auto other = h.otherProcessStore();
    AppSettings s = other->load();
    s.ThemeMode = "dark";
    s.UISizePercent = 130;
    ASSERT_TRUE(other->save(s).ok());
  };
  h.start();
  auto r = h.app->page().SetGlobalHotkey("ctrl+shift+l");
  ASSERT_FALSE(r.ok());
  AppSettings file = h.otherProcessStore()->load();
  EXPECT_EQ(file.GlobalHotkey, "Ctrl+Alt+Space");
  EXPECT_EQ(file.ThemeMode, "dark");
  EXPECT_EQ(file.UISizePercent, 130);
  h.app->shutdown(h.shell);
}

TEST(SetSidebarNewsCategories, NormalisesOrRefusesAnEmptySelection) {
  SettingsHarness h({});
  h.start();
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{}, std::vector<std::string>{"sports", " "}}) {
    auto r = h.app->page().SetSidebarNewsCategories(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "at least one news category must remain selected");
  }
  EXPECT_FALSE(h.settingsFileExists());

  auto r = h.app->page().SetSidebarNewsCategories({"TOP", " top ", "sports"});
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->SidebarSettings.NewsCategories, std::vector<std::string>{"top"});
  AppSettings file = h.otherProcessStore()->load();
  EXPECT_EQ(file.Sidebar.NewsCategories, std::vector<std::string>{"top"});
  EXPECT_EQ(file.Sidebar.WeatherLocation.Query, "New York");
  h.app->shutdown(h.shell);
}

TEST(SetSidebarWeatherLocation, ResolvesThenReplacesTheWholeLocation) {
  SettingsHarness h(SettingsHarness::shellProfile(true));
  h.start();
  h.otherProcessChanges([](AppSettings& s) {
    s.Sidebar.WeatherLocation = {"Berlin", "Berlin", "Berlin", "Germany", "Europe/Berlin", 52.5, 13.4};
    s.Sidebar.NewsCategories = {"ai", "world"};
    s.ThemeMode = "dark";
  });
  for (const char* bad : {"  ", "Nowhere"}) {
    std::string before = h.readSettingsFile();
    auto r = h.app->page().SetSidebarWeatherLocation(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), std::string(bad) == "  " ? "weather location is empty"
                                                     : "no weather location matches \"Nowhere\"");
    EXPECT_EQ(h.readSettingsFile(), before);
  }
  auto r = h.app->page().SetSidebarWeatherLocation(" Paris ");
  ASSERT_TRUE(r.ok()) << r.message();
  const auto& loc = r->SidebarSettings.WeatherLocation;
  EXPECT_EQ(loc.Query, "Paris");
  EXPECT_EQ(loc.Admin1, "Île-de-France");
  EXPECT_DOUBLE_EQ(loc.Latitude, 48.85);
  AppSettings file = h.otherProcessStore()->load();
  EXPECT_EQ(file.Sidebar.WeatherLocation.Timezone, "Europe/Paris");
  EXPECT_EQ(file.Sidebar.NewsCategories, (std::vector<std::string>{"ai", "world"}));
  EXPECT_EQ(file.ThemeMode, "dark");
  ASSERT_NE(h.sidebarService, nullptr);
  EXPECT_EQ(h.sidebarService->CurrentSettings().WeatherLocation.Name, "Paris");
  h.app->shutdown(h.shell);
}

TEST(RefreshSidebar, AnswersTheStateWithOrWithoutService) {
  SettingsHarness h({});
  h.start();
  auto r = h.app->page().RefreshSidebar();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->Sidebar.Weather.Ready);
  h.app->shutdown(h.shell);
}

TEST(Setters, ConcurrentSettersInOneProcessLoseNothing) {
  SettingsHarness h({});
  h.start();
  std::thread sizes([&] {
    for (int i = 0; i < 40; ++i) (void)h.app->page().SetUISizePercent(60 + i);
    (void)h.app->page().SetUISizePercent(177);
  });
  std::thread themes([&] {
    for (int i = 0; i < 40; ++i) (void)h.app->page().SetThemeMode(i % 2 ? "light" : "system");
    (void)h.app->page().SetThemeMode("dark");
  });
  sizes.join();
  themes.join();
  AppSettings file = h.otherProcessStore()->load();
  EXPECT_EQ(file.UISizePercent, 177);
  EXPECT_EQ(file.ThemeMode, "dark");
  h.app->shutdown(h.shell);
}

TEST(BoundSetters, ReachThePageThroughCallMethod) {
  SettingsHarness h({});
  h.start();
  size_t before = h.eventCount();
  auto r = h.app->callMethod("SetThemeMode", nlohmann::ordered_json::array({"dark"}));
  ASSERT_TRUE(r.ok()) << r.message();
  // The reply carries no state; the change reaches the page as a numbered push.
  EXPECT_TRUE(r->is_null());
  ASSERT_GT(h.eventCount(), before);
  EXPECT_EQ(h.shell.events().back()["themeMode"], "dark");
  EXPECT_TRUE(h.shell.events().back()["seq"].is_number_unsigned());
  auto bad = h.app->callMethod("SetGlobalHotkey", nlohmann::ordered_json::array({"Ctrl++"}));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.message(), "global hotkey contains an empty segment");
  auto cats = h.app->callMethod("SetSidebarNewsCategories",
                                nlohmann::ordered_json::array({nlohmann::ordered_json::array()}));
  ASSERT_FALSE(cats.ok());
  EXPECT_EQ(cats.message(), "at least one news category must remain selected");
  h.app->shutdown(h.shell);
}

}  // namespace
}  // namespace calventa
