// The shell process follows what the settings process writes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fakes/folder_watcher_fake.h"
#include "fakes/waits.h"
#include "app/hotkey_binding.h"
#include "settings_harness.h"

namespace calventa {
namespace {

using app::AppSettings;
using testing::SettingsHarness;

using calventa::testing::eventually;

TEST(SettingsWatcher, OneTickAppliesSizeThemeAndHotkey) {
  SettingsHarness h(SettingsHarness::shellProfile());
  h.start();
  int64_t orbWidth = h.app->modes().geometry().metrics().orbWidth;
  size_t regions = [&] {
    std::lock_guard lock(h.fake.placement->mu);
    return h.fake.placement->regions.size();
  }();
  h.otherProcessChanges([](AppSettings& s) {
    s.UISizePercent = 160;
    s.ThemeMode = "dark";
    s.GlobalHotkey = "Ctrl+Shift+F5";
  });
  h.app->settings().pollSettingsFile();
  app::UIState s = h.app->GetState();
  EXPECT_EQ(s.UISizePercent, 160);
  EXPECT_EQ(s.ThemeMode, "dark");
  EXPECT_EQ(s.GlobalHotkey, "Ctrl+Shift+F5");
  // The orb was laid out again at the new size, and clipped again.
  EXPECT_EQ(s.ViewMode, app::ViewMode::Orb);
  EXPECT_GT(h.app->modes().geometry().metrics().orbWidth, orbWidth);
  {
    std::lock_guard lock(h.fake.placement->mu);
    EXPECT_GT(h.fake.placement->regions.size(), regions);
  }
  auto registered = h.hotkey->registeredCopy();
  ASSERT_FALSE(registered.empty());
  EXPECT_EQ(registered.back(),
            testing::chordOf("Ctrl+Shift+F5"));
  // The watcher never writes the file.
  EXPECT_EQ(h.otherProcessStore()->load().ThemeMode, "dark");
  h.app->shutdown(h.shell);
}

TEST(SettingsWatcher, RunningWatcherPicksUpAChangeWithinAPeriod) {
  SettingsHarness h(SettingsHarness::shellProfile());
  h.start();
  h.otherProcessChanges([](AppSettings& s) {
    s.ThemeMode = "light";
    s.UISizePercent = 75;
  });
  auto changedAt = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([&] {
    auto s = h.app->GetState();
    return s.ThemeMode == "light" && s.UISizePercent == 75;
  }));
  // A period is 900 ms; allow for a loaded machine without timing assertions
  // tighter than a few periods.
  EXPECT_LT(std::chrono::steady_clock::now() - changedAt, std::chrono::seconds(5));
  // The fake platform watches no folder: this was the fallback's polling.
  EXPECT_TRUE(h.app->settings().watcherPolls());
  h.app->shutdown(h.shell);
}

// A fake folder watcher in place of the fake platform's none.
testing::ControllerExtras withWatchers(std::shared_ptr<fakes::ManualFolderWatcher::Registry> made) {
  testing::ControllerExtras extras;
  extras.tweak = [made](app::AppDeps& d) {
    d.platform.makeFolderWatcher = fakes::ManualFolderWatcher::factory(made);
  };
  return extras;
}

// The shell over a folder watcher the test feeds: the other process's save
// is read when the watcher tells of it, and not before.
TEST(SettingsWatcher, ShellReadsTheFileWhenTheWatcherTellsOfIt) {
  auto made = std::make_shared<fakes::ManualFolderWatcher::Registry>();
  testing::Controller c("shell", false, false, withWatchers(made));
  c.start();
  std::shared_ptr<fakes::ManualFolderWatcher::State> watch;
  ASSERT_TRUE(eventually([&] { return (watch = made->watching(c.home.configDir())) != nullptr; }));
  ASSERT_TRUE(eventually([&] { return watch->idle() >= 1; }));
  EXPECT_FALSE(c.app->settings().watcherPolls());
  EXPECT_EQ(watch->addedCopy(), std::vector<std::string>{c.home.configDir()});

  c.otherProcessChanges([](AppSettings& s) { s.ThemeMode = "dark"; });
  // Other files of the folder change: nothing is read.
  int idle = watch->idle();
  watch->push({platform::FolderEvent{c.home.configDir() + "/app_folders.json", false}});
  ASSERT_TRUE(eventually([&] { return watch->idle() > idle; }));
  EXPECT_EQ(c.app->GetState().ThemeMode, "system") << "read without an event for the file";

  watch->push({platform::FolderEvent{c.home.settingsPath(), false}});
  EXPECT_TRUE(eventually([&] { return c.app->GetState().ThemeMode == "dark"; }));
  c.app->shutdown(c.shell);
  EXPECT_TRUE(watch->isClosed()) << "shutdown stops the watch";
}

TEST(SettingsWatcher, RefusedHotkeyIsLoggedAndRetriedEachTick) {
  SettingsHarness h(SettingsHarness::shellProfile());
  h.hotkey->registerRefused.insert(testing::chordOf("Ctrl+Alt+K"));
  h.start();
  h.otherProcessChanges([](AppSettings& s) { s.GlobalHotkey = "ctrl+alt+k"; });
  h.app->settings().pollSettingsFile();
  EXPECT_EQ(h.app->GetState().GlobalHotkey, "Ctrl+Alt+Space");
  EXPECT_TRUE(h.shell.logged(
      "failed to apply global hotkey \"Ctrl+Alt+K\": global hotkey is already in use by another application"));
  {
    std::lock_guard lock(h.hotkey->mu);
    h.hotkey->registerRefused.clear();
  }
  h.app->settings().pollSettingsFile();
  EXPECT_EQ(h.app->GetState().GlobalHotkey, "Ctrl+Alt+K");
  h.app->shutdown(h.shell);
}

// Over a folder watch nothing re-reads the file on a timer, yet a binding
// another program held is still taken once it is free.
TEST(SettingsWatcher, RefusedHotkeyIsTriedAgainWithoutAnotherEvent) {
  auto made = std::make_shared<fakes::ManualFolderWatcher::Registry>();
  testing::Controller c("shell", false, false, withWatchers(made));
  c.fake.hotkey->registerRefused.insert(testing::chordOf("Ctrl+Alt+K"));
  c.start();
  std::shared_ptr<fakes::ManualFolderWatcher::State> watch;
  ASSERT_TRUE(eventually([&] { return (watch = made->watching(c.home.configDir())) != nullptr; }));
  ASSERT_TRUE(eventually([&] { return watch->idle() >= 1; }));
  c.otherProcessChanges([](AppSettings& s) { s.GlobalHotkey = "ctrl+alt+k"; });
  watch->push({platform::FolderEvent{c.home.settingsPath(), false}});
  ASSERT_TRUE(eventually([&] {
    return c.shell.logged("failed to apply global hotkey \"Ctrl+Alt+K\": global hotkey is already in use by another application");
  }));
  {
    std::lock_guard lock(c.fake.hotkey->mu);
    c.fake.hotkey->registerRefused.clear();
  }
  EXPECT_TRUE(eventually([&] { return c.app->GetState().GlobalHotkey == "Ctrl+Alt+K"; }));
  c.app->shutdown(c.shell);
}

TEST(SettingsWatcher, SidebarChangeReachesTheService) {
  SettingsHarness h(SettingsHarness::shellProfile(true));
  h.start();
  h.otherProcessChanges([](AppSettings& s) { s.Sidebar.NewsCategories = {"business", "ai"}; });
  h.app->settings().pollSettingsFile();
  EXPECT_EQ(h.app->GetState().SidebarSettings.NewsCategories,
            (std::vector<std::string>{"business", "ai"}));
  ASSERT_NE(h.sidebarService, nullptr);
  EXPECT_EQ(h.sidebarService->CurrentSettings().NewsCategories,
            (std::vector<std::string>{"business", "ai"}));
  h.app->shutdown(h.shell);
}

// Driven in the settings profile, where nothing else emits, so every event
// counted here comes from the tick.
TEST(SettingsWatcher, UnchangedOrMalformedFileCausesNoRepeatedWork) {
  SettingsHarness h({});
  h.start();
  h.otherProcessChanges([](AppSettings& s) { s.Sidebar.NewsCategories = {"world"}; });
  h.app->settings().pollSettingsFile();
  EXPECT_EQ(h.app->GetState().SidebarSettings.NewsCategories, std::vector<std::string>{"world"});
  size_t events = h.eventCount();
  h.app->settings().pollSettingsFile();
  EXPECT_EQ(h.eventCount(), events) << "an unchanged file applies nothing";

  // Someone leaves a broken file: one change back to the defaults, then quiet.
  std::ofstream(h.home.settingsPath(), std::ios::trunc) << "{ broken";
  h.app->settings().pollSettingsFile();
  EXPECT_EQ(h.app->GetState().SidebarSettings.NewsCategories,
            (std::vector<std::string>{"top", "technology", "ai"}));
  events = h.eventCount();
  for (int i = 0; i < 3; ++i) h.app->settings().pollSettingsFile();
  EXPECT_EQ(h.eventCount(), events) << "a malformed file must not re-apply the sidebar every tick";
  h.app->shutdown(h.shell);
}

TEST(SettingsWatcher, SettingsProcessHasNoWatcher) {
  SettingsHarness h({});
  h.start();
  h.otherProcessChanges([](AppSettings& s) { s.ThemeMode = "dark"; });
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(h.app->GetState().ThemeMode, "system");
  h.app->shutdown(h.shell);
}

TEST(SettingsWatcher, SettingsProcessWatchesNoFolder) {
  auto made = std::make_shared<fakes::ManualFolderWatcher::Registry>();
  testing::Controller c("settings", false, false, withWatchers(made));
  c.start();
  EXPECT_EQ(made->watching(c.home.configDir()), nullptr);
  c.app->shutdown(c.shell);
}

}  // namespace
}  // namespace calventa
