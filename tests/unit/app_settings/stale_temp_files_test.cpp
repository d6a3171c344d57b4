// What saves killed half-way leave in the configuration folder goes at the
// next start; nothing else there does.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "app/settings_store.h"
#include "temp_home.h"

namespace calventa::app {
namespace {

class StaleTempFiles : public calventa::testing::TempHomeTest {
 protected:
  void age(const std::string& name, std::time_t secondsAgo) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - secondsAgo;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, (configDir() + "/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
        << name;
  }
};

TEST_F(StaleTempFiles, OnlyOldFilesOfOurOwnPatternGo) {
  struct Case {
    const char* name;
    std::time_t age;
    bool removed;
  } cases[] = {
      {".settings.json.0123456789abcdef.tmp", 3600, true},
      {".app_folders.json.0123456789abcdef.tmp", 3600, true},
      {".settings.json.fedcba9876543210.tmp", 2, false},  // a save of the other process
      {".settings.json.lock", 3600, false},
      {".settings.json..tmp", 3600, false},
      {"settings.json", 3600, false},
      {"settings.json.tmp", 3600, false},
      {"app_folders.json", 3600, false},
      {".other.json.0123.tmp", 3600, false},
      {"settings.json.bad-20250101T000000Z", 3600, false},
  };
  for (const auto& c : cases) writeFile(configDir() + "/" + c.name, "{}");
  // A folder of the pattern stays; a link of it goes as a link.
  std::filesystem::create_directory(configDir() + "/.settings.json.dir.tmp");
  writeFile(configDir() + "/kept-target", "x");
  std::filesystem::create_symlink("kept-target", configDir() + "/.app_folders.json.link.tmp");
  for (const auto& c : cases) age(c.name, c.age);
  age(".settings.json.dir.tmp", 3600);
  age(".app_folders.json.link.tmp", 3600);

  EXPECT_EQ(removeStaleTempFiles(configDir()), 3u);
  for (const auto& c : cases) EXPECT_EQ(exists(configDir() + "/" + c.name), !c.removed) << c.name;
  EXPECT_TRUE(exists(configDir() + "/.settings.json.dir.tmp"));
  EXPECT_FALSE(std::filesystem::is_symlink(configDir() + "/.app_folders.json.link.tmp"));
  EXPECT_TRUE(exists(configDir() + "/kept-target"));

  EXPECT_EQ(removeStaleTempFiles(Error("no folder")), 0u);
  EXPECT_EQ(removeStaleTempFiles(configDir() + "/missing"), 0u);
}

}  // namespace
}  // namespace calventa::app
