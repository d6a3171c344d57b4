// Two real processes rewriting the shared settings file in a loop, as the
// shell and the settings process do: neither may ever see half a file.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "app/app_settings.h"
#include "app/json_fields.h"
#include "common/file_io.h"
#include "temp_home.h"

extern char** environ;

namespace calventa::app {
namespace {

constexpr int kIterations = 400;
const std::vector<std::string> kMarkerCategories{"world", "startups"};

// Run in each child: read, check, change the size, save, over and over.
TEST(SettingsFileChild, DISABLED_WriterLoop) {
  const char* id = std::getenv("CALVENTA_SETTINGS_CHILD");
  ASSERT_NE(id, nullptr);
  int base = std::atoi(id) * 20;
  auto path = appSettingsFilePath();
  ASSERT_TRUE(path.ok());
  int partial = 0, fallbacks = 0, saveErrors = 0;
  for (int i = 0; i < kIterations; ++i) {
    auto raw = readRegularFile(*path, kSmallFileLimit);
    if (!raw || !jsonfields::parse(*raw).ok()) ++partial;
    AppSettings s = loadAppSettings();
    if (s.ThemeMode != "dark" || s.Sidebar.NewsCategories != kMarkerCategories) ++fallbacks;
    s.UISizePercent = 60 + base + i % 10;
    if (!saveAppSettings(s).ok()) ++saveErrors;
  }
  EXPECT_EQ(partial, 0);
  EXPECT_EQ(fallbacks, 0);
  EXPECT_EQ(saveErrors, 0);
}

using TwoProcesses = calventa::testing::TempHomeTest;

TEST_F(TwoProcesses, NeverReadAPartialFileNorFallBack) {
  AppSettings start;
  start.ThemeMode = "dark";
  start.Sidebar.NewsCategories = kMarkerCategories;
  ASSERT_TRUE(saveAppSettings(start).ok());

  std::vector<pid_t> children;
  for (const char* id : {"1", "2"}) {
    ::setenv("CALVENTA_SETTINGS_CHILD", id, 1);
    std::vector<std::string> args = {"/proc/self/exe",
                                     "--gtest_filter=SettingsFileChild.DISABLED_WriterLoop",
                                     "--gtest_also_run_disabled_tests", "--gtest_brief=1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ), 0);
    children.push_back(pid);
  }
  ::unsetenv("CALVENTA_SETTINGS_CHILD");
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << " failed";
  }
  AppSettings end = loadAppSettings();
  EXPECT_EQ(end.ThemeMode, "dark");
  EXPECT_EQ(end.Sidebar.NewsCategories, kMarkerCategories);
  EXPECT_EQ(entries(configDir()), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace calventa::app
