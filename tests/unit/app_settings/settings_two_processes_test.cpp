// Two real processes rewriting the shared settings file in a loop, as the
// shell and the settings process do: neither may ever see half a file.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "app/app_settings.h"
#include "app/json_fields.h"
#include "app/settings_store.h"
#include "common/file_io.h"
#include "temp_home.h"

extern char** environ;

namespace calventa::app {
namespace {

constexpr int kIterations = 400;
const std::vector<std::string> kMarkerCategories{"world", "startups"};

// Run in each child: read, check, change the size, save, over and over. A
// child is started with the environment of the parent's private home.
TEST(SettingsFileChild, DISABLED_WriterLoop) {
  const Environment& env = processEnvironment();
  auto id = env.get("CALVENTA_SETTINGS_CHILD");
  ASSERT_TRUE(id.has_value());
  int base = std::atoi(id->c_str()) * 20;
  auto path = appSettingsFilePath(env);
  ASSERT_TRUE(path.ok());
  int partial = 0, fallbacks = 0, saveErrors = 0;
  for (int i = 0; i < kIterations; ++i) {
    auto raw = readRegularFile(*path, kSmallFileLimit);
    if (!raw || !jsonfields::parse(*raw).ok()) ++partial;
    AppSettings s = loadAppSettings(env);
    if (s.ThemeMode != "dark" || s.Sidebar.NewsCategories != kMarkerCategories) ++fallbacks;
    s.UISizePercent = 60 + base + i % 10;
    if (!saveAppSettings(s, env).ok()) ++saveErrors;
  }
  EXPECT_EQ(partial, 0);
  EXPECT_EQ(fallbacks, 0);
  EXPECT_EQ(saveErrors, 0);
}

// Run in each child: update one value of its own over and over, as a setter
// does, and count the times it found its last value undone by the other.
TEST(SettingsFileChild, DISABLED_UpdateLoop) {
  const Environment& env = processEnvironment();
  auto id = env.get("CALVENTA_SETTINGS_CHILD");
  ASSERT_TRUE(id.has_value());
  auto store = NewFileSettingsStore(configDirFor(env), "en-US");
  const bool sizes = *id == "sizes";
  std::string last = sizes ? "100" : "system";
  int reverted = 0, errors = 0;
  for (int i = 0; i < kIterations; ++i) {
    std::string next = sizes ? std::to_string(60 + i % 100) : (i % 2 ? "light" : "dark");
    auto saved = store->update([&](AppSettings& s) {
      std::string found = sizes ? std::to_string(s.UISizePercent) : s.ThemeMode;
      if (found != last) ++reverted;
      if (sizes) s.UISizePercent = std::stoi(next);
      else s.ThemeMode = next;
    });
    if (saved.ok()) last = next;
    else ++errors;
  }
  EXPECT_EQ(reverted, 0) << "changes of this process undone by the other";
  EXPECT_EQ(errors, 0);
}

class TwoProcesses : public calventa::testing::TempHomeTest {
 protected:
  // This process's environment with the private home's variables in place
  // of its own, for a child: the parent's environment is never changed.
  std::vector<std::string> childEnvironment(const std::string& id) {
    const std::vector<std::string> own = {"HOME", "XDG_CONFIG_HOME", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      std::string name = entry.substr(0, entry.find('='));
      if (name != "CALVENTA_SETTINGS_CHILD" && std::find(own.begin(), own.end(), name) == own.end())
        vars.push_back(entry);
    }
    for (const auto& name : own)
      if (auto value = env().get(name)) vars.push_back(name + "=" + *value);
    vars.push_back("CALVENTA_SETTINGS_CHILD=" + id);
    return vars;
  }

  // Runs the test of that name in one child per id and waits for them all.
  void runChildren(const char* test, std::initializer_list<const char*> ids) {
    std::vector<pid_t> children;
    for (const char* id : ids) {
      std::vector<std::string> vars = childEnvironment(id);
      std::vector<char*> envp;
      for (auto& v : vars) envp.push_back(v.data());
      envp.push_back(nullptr);
      std::vector<std::string> args = {"/proc/self/exe", std::string("--gtest_filter=") + test,
                                       "--gtest_also_run_disabled_tests", "--gtest_brief=1"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      ASSERT_EQ(::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()), 0);
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << " failed";
    }
  }
};

// The shell changing sizes while the settings process changes the theme:
// each update reads, changes and writes with the other kept out.
TEST_F(TwoProcesses, UpdatesNeverUndoTheOtherProcesssChanges) {
  runChildren("SettingsFileChild.DISABLED_UpdateLoop", {"sizes", "themes"});
  AppSettings end = loadAppSettings(env());
  EXPECT_EQ(end.UISizePercent, 60 + (kIterations - 1) % 100);
  EXPECT_EQ(end.ThemeMode, (kIterations - 1) % 2 ? "light" : "dark");
}

TEST_F(TwoProcesses, NeverReadAPartialFileNorFallBack) {
  AppSettings start;
  start.ThemeMode = "dark";
  start.Sidebar.NewsCategories = kMarkerCategories;
  ASSERT_TRUE(saveAppSettings(start, env()).ok());

  runChildren("SettingsFileChild.DISABLED_WriterLoop", {"1", "2"});
  AppSettings end = loadAppSettings(env());
  EXPECT_EQ(end.ThemeMode, "dark");
  EXPECT_EQ(end.Sidebar.NewsCategories, kMarkerCategories);
  EXPECT_EQ(entries(configDir()), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace calventa::app
