// The settings file watch over a hand-fed folder watcher: it runs only for
// events that concern the file, once per burst, and stops at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_file_watch.h"
#include "fakes/folder_watcher_fake.h"
#include "fakes/private_home.h"
#include "fakes/waits.h"

namespace calventa {
namespace {

using app::SettingsFileWatch;
using app::SettingsFileWatchConfig;
using fakes::ManualFolderWatcher;
using platform::FolderEvent;
using testing::eventually;

struct WatchFixture {
  testing::PrivateHome home;
  std::string folder = home.configDir();
  std::string file = folder + "/settings.json";
  std::shared_ptr<ManualFolderWatcher::State> fake = std::make_shared<ManualFolderWatcher::State>();
  std::atomic<int> runs{0};
  std::mutex logMu;
  std::vector<std::string> logged;

  SettingsFileWatchConfig config() {
    SettingsFileWatchConfig c;
    c.folder = folder;
    c.makeWatcher = ManualFolderWatcher::factory(fake);
    c.settle = std::chrono::milliseconds(30);
    c.pollPeriod = std::chrono::milliseconds(20);
    c.log = [this](const std::string& m) {
      std::lock_guard lock(logMu);
      logged.push_back(m);
    };
    return c;
  }
  void start(SettingsFileWatch& w) {
    w.start([this] { ++runs; });
  }
  // Pushes events and waits until the watch has dealt with all of them and
  // sleeps again with nothing due.
  void pushAndSettle(const std::vector<FolderEvent>& events) {
    int before = fake->idle();
    fake->push(events);
    ASSERT_TRUE(eventually([&] { return fake->idle() > before; }));
  }
  std::vector<std::string> logCopy() {
    std::lock_guard lock(logMu);
    return logged;
  }
};

FolderEvent at(const std::string& path) { return FolderEvent{path, false}; }

TEST(SettingsFileWatch, SleepsWithoutEventsAndCreatesItsFolder) {
  WatchFixture f;
  ASSERT_FALSE(std::filesystem::exists(f.folder));
  SettingsFileWatch w(f.config());
  f.start(w);
  ASSERT_TRUE(eventually([&] { return f.fake->idle() >= 1; }));
  EXPECT_FALSE(w.polling());
  EXPECT_EQ(f.fake->addedCopy(), std::vector<std::string>{f.folder});
  EXPECT_TRUE(std::filesystem::is_directory(f.folder));
#ifndef _WIN32  // Windows guards the folder by its ACL, which file modes do not show
  EXPECT_EQ(std::filesystem::status(f.folder).permissions() & std::filesystem::perms::others_write,
            std::filesystem::perms::none);
#endif
  EXPECT_EQ(f.runs.load(), 0) << "nothing may run before an event";
  EXPECT_TRUE(f.logCopy().empty());
  w.stop();
  EXPECT_EQ(f.runs.load(), 0);
}

TEST(SettingsFileWatch, RunsOnlyForEventsThatConcernTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;  // relative to the folder; "!" is an overflow
    int runs;
  };
  const std::vector<Case> cases = {
      {"a write of the file", {"settings.json"}, 1},
      {"an overflow of the event queue", {"!"}, 1},
      {"the temporary file of a save", {"settings.json.tmp-Ab12", ".settings.json.swp"}, 0},
      {"the other files of the folder", {"app_folders.json", "sidebar_cache.json"}, 0},
      {"a name that only begins like the file", {"settings.json~", "settings.jsonx"}, 0},
      {"the same name in another folder", {"../settings.json", "inner/settings.json"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatchFixture f;
    SettingsFileWatch w(f.config());
    f.start(w);
    ASSERT_TRUE(eventually([&] { return f.fake->idle() >= 1; }));
    std::vector<FolderEvent> events;
    for (const std::string& e : c.entries)
      events.push_back(e == "!" ? FolderEvent{"", true} : at(f.folder + "/" + e));
    f.pushAndSettle(events);
    EXPECT_EQ(f.runs.load(), c.runs);
    w.stop();
  }
}

TEST(SettingsFileWatch, ABurstRunsOnceAndALaterChangeAgain) {
  WatchFixture f;
  SettingsFileWatch w(f.config());
  f.start(w);
  ASSERT_TRUE(eventually([&] { return f.fake->idle() >= 1; }));
  // A save through a temporary file, then a hand edit in two writes.
  f.pushAndSettle({at(f.folder + "/settings.json.tmp-1"), at(f.folder + "/settings.json.tmp-1"),
                   at(f.file), at(f.file), at(f.file), FolderEvent{"", true}});
  EXPECT_EQ(f.runs.load(), 1);
  f.pushAndSettle({at(f.file)});
  EXPECT_EQ(f.runs.load(), 2);
  w.stop();
}

TEST(SettingsFileWatch, WhatCouldNotBeAppliedIsTriedAgainUntilItIs) {
  WatchFixture f;
  SettingsFileWatch w(f.config());
  // The first two runs leave something unapplied; the third applies it.
  w.start([&] {
    if (++f.runs < 3) w.runAgainLater();
  });
  ASSERT_TRUE(eventually([&] { return f.fake->idle() >= 1; }));
  f.fake->push({at(f.file)});
  ASSERT_TRUE(eventually([&] { return f.runs.load() == 3; })) << "runs: " << f.runs.load();
  // Asleep again with nothing due (the first sleep was before the event).
  ASSERT_TRUE(eventually([&] { return f.fake->idle() >= 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(f.runs.load(), 3) << "once applied, nothing runs without an event";
  w.stop();
}

TEST(SettingsFileWatch, TheFolderRemovedIsMadeAndWatchedAgain) {
  WatchFixture f;
  SettingsFileWatch w(f.config());
  f.start(w);
  ASSERT_TRUE(eventually([&] { return f.fake->idle() >= 1; }));
  std::filesystem::remove_all(f.folder);
  f.pushAndSettle({at(f.file), at(f.folder)});
  EXPECT_EQ(f.runs.load(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(f.folder));
  EXPECT_EQ(f.fake->addedCopy(), (std::vector<std::string>{f.folder, f.folder}));
  EXPECT_FALSE(w.polling());
  w.stop();
}

TEST(SettingsFileWatch, StopWakesTheWaitAtOnce) {
  // A long settle and poll: a stop that waited them out would hang the test.
  for (bool pending : {false, true}) {
    SCOPED_TRACE(pending ? "a change pending" : "asleep");
    WatchFixture f;
    auto c = f.config();
    c.settle = std::chrono::hours(1);
    SettingsFileWatch w(c);
    f.start(w);
    ASSERT_TRUE(eventually([&] { return f.fake->idle() >= 1; }));
    if (pending) {
      f.fake->push(at(f.file));
      ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(f.fake->mu);
        return f.fake->events.empty();
      }));
    }
    w.stop();
    EXPECT_TRUE(f.fake->isClosed());
    EXPECT_EQ(f.runs.load(), 0) << "a stopped watch drops what was pending";
    w.stop();  // again: nothing to do
  }
}

TEST(SettingsFileWatch, WithoutAWatchItPollsAndSaysWhyOnce) {
  struct Case {
    const char* name;
    std::function<void(WatchFixture&, SettingsFileWatchConfig&)> setUp;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"no folder", [](WatchFixture&, SettingsFileWatchConfig& c) { c.folder = Error("no home"); },
       "no home"},
      {"no watcher", [](WatchFixture&, SettingsFileWatchConfig& c) { c.makeWatcher = nullptr; },
       "no folder watcher on this platform"},
      {"the watcher cannot be made",
       [](WatchFixture&, SettingsFileWatchConfig& c) {
         c.makeWatcher = []() -> Result<std::unique_ptr<platform::FolderWatcher>> {
           return Error("inotify_init1 failed: Too many open files");
         };
       },
       "inotify_init1 failed: Too many open files"},
      {"the folder cannot be watched",
       [](WatchFixture& f, SettingsFileWatchConfig&) { f.fake->failAdd = f.folder; },
       "no room for another watch"},
      {"the folder cannot be made",
       [](WatchFixture& f, SettingsFileWatchConfig& c) {
         std::filesystem::create_directories(f.home.path() + "/config");
         std::ofstream(f.home.path() + "/config/Calventa") << "a file, not a folder";
         c.folder = f.folder;
       },
       "create "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatchFixture f;
    auto config = f.config();
    c.setUp(f, config);
    SettingsFileWatch w(config);
    f.start(w);
    EXPECT_TRUE(w.polling());
    EXPECT_TRUE(eventually([&] { return f.runs.load() >= 3; }));
    w.stop();
    auto logged = f.logCopy();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(c.why), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("polling every 20 ms instead"), std::string::npos) << logged[0];
  }
}

TEST(SettingsFileWatch, AWatchThatEndsFallsBackToPolling) {
  WatchFixture f;
  SettingsFileWatch w(f.config());
  f.start(w);
  ASSERT_TRUE(eventually([&] { return f.fake->idle() >= 1; }));
  f.fake->endWatch();
  EXPECT_TRUE(eventually([&] { return f.runs.load() >= 3; }));
  EXPECT_TRUE(w.polling());
  w.stop();
  auto logged = f.logCopy();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("the watch ended"), std::string::npos) << logged[0];
}

TEST(SettingsFileWatch, StopWhilePollingIsPrompt) {
  WatchFixture f;
  auto c = f.config();
  c.makeWatcher = nullptr;
  c.pollPeriod = std::chrono::hours(1);
  SettingsFileWatch w(c);
  f.start(w);
  EXPECT_TRUE(w.polling());
  w.stop();
  EXPECT_EQ(f.runs.load(), 0);
}

}  // namespace
}  // namespace calventa
