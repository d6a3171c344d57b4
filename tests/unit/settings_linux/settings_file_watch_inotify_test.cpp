// The settings file watch over the real inotify watcher, in a private
// folder: what the other process, a hand edit or a rename into place does
// to the file wakes it; a missing or removed folder is made and watched.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings_file_watch.h"
#include "common/file_io.h"
#include "fakes/private_home.h"
#include "fakes/waits.h"
#include "platform/linux/inventory_linux.h"

namespace calventa {
namespace {

using testing::eventually;

struct InotifyFixture {
  testing::PrivateHome home;
  std::string folder = home.configDir();
  std::string file = folder + "/settings.json";
  std::atomic<int> runs{0};
  std::atomic<int> logged{0};

  app::SettingsFileWatchConfig config() {
    app::SettingsFileWatchConfig c;
    c.folder = folder;
    c.makeWatcher = platform::NewInotifyWatcher;
    c.settle = std::chrono::milliseconds(50);
    // Only a fallback would poll; a long period keeps it from passing for events.
    c.pollPeriod = std::chrono::hours(1);
    c.log = [this](const std::string&) { ++logged; };
    return c;
  }
  // Waits for the watch to run once more than before.
  bool ranAfter(int before) {
    return eventually([&] { return runs.load() > before; });
  }
};

void writeInPlace(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

TEST(SettingsFileWatchInotify, AFileCreatedInTheFolderMissingAtStartIsSeen) {
  InotifyFixture f;
  ASSERT_FALSE(std::filesystem::exists(f.folder));
  app::SettingsFileWatch w(f.config());
  w.start([&] { ++f.runs; });
  ASSERT_FALSE(w.polling());
  EXPECT_TRUE(std::filesystem::is_directory(f.folder));
  writeInPlace(f.file, R"({"themeMode": "dark"})");
  EXPECT_TRUE(f.ranAfter(0));
  w.stop();
  EXPECT_EQ(f.logged.load(), 0);
}

TEST(SettingsFileWatchInotify, InPlaceWritesAndRenamesIntoPlaceAreSeen) {
  InotifyFixture f;
  ASSERT_TRUE(makeDirectories(f.folder, 0755).ok());
  writeInPlace(f.file, R"({"themeMode": "light"})");
  app::SettingsFileWatch w(f.config());
  w.start([&] { ++f.runs; });
  ASSERT_FALSE(w.polling());

  int before = f.runs.load();
  writeInPlace(f.file, R"({"themeMode": "dark"})");
  EXPECT_TRUE(f.ranAfter(before)) << "a hand edit";

  before = f.runs.load();
  writeInPlace(f.file + ".tmp", R"({"themeMode": "system"})");
  ASSERT_EQ(std::rename((f.file + ".tmp").c_str(), f.file.c_str()), 0);
  EXPECT_TRUE(f.ranAfter(before)) << "a temporary file renamed into place";

  before = f.runs.load();
  ASSERT_TRUE(writeFileAtomically(f.file, R"({"uiSizePercent": 150})", 0644).ok());
  EXPECT_TRUE(f.ranAfter(before)) << "the store's own atomic save";

  before = f.runs.load();
  std::filesystem::remove(f.file);
  EXPECT_TRUE(f.ranAfter(before)) << "the file removed";
  w.stop();
  EXPECT_EQ(f.logged.load(), 0);
}

TEST(SettingsFileWatchInotify, ARemovedFolderIsMadeAndWatchedAgain) {
  InotifyFixture f;
  app::SettingsFileWatch w(f.config());
  w.start([&] { ++f.runs; });
  ASSERT_FALSE(w.polling());
  writeInPlace(f.file, "{}");
  ASSERT_TRUE(f.ranAfter(0));

  int before = f.runs.load();
  std::filesystem::remove_all(f.folder);
  ASSERT_TRUE(f.ranAfter(before));
  EXPECT_TRUE(eventually([&] { return std::filesystem::is_directory(f.folder); }));
  // The run after the removal may still be on its way: count from here.
  before = f.runs.load();
  writeInPlace(f.file, R"({"themeMode": "dark"})");
  EXPECT_TRUE(f.ranAfter(before)) << "a file written in the folder made again";
  EXPECT_FALSE(w.polling());
  w.stop();
}

TEST(SettingsFileWatchInotify, StopIsPromptWithAChangePending) {
  InotifyFixture f;
  auto c = f.config();
  c.settle = std::chrono::hours(1);
  app::SettingsFileWatch w(c);
  w.start([&] { ++f.runs; });
  writeInPlace(f.file, "{}");
  w.stop();  // a stop that waited out the settle would hang here
  EXPECT_EQ(f.runs.load(), 0);
}

}  // namespace
}  // namespace calventa
