#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/launch_profile.h"

using namespace calventa::app;

namespace {

struct EnvGuard {
  explicit EnvGuard(std::vector<const char*> names) : names_(std::move(names)) {
    for (auto* n : names_) unsetenv(n);
  }
  ~EnvGuard() {
    for (auto* n : names_) unsetenv(n);
  }
  std::vector<const char*> names_;
};

TEST(LaunchProfile, FirstArgumentPicksTheProfile) {
  EnvGuard env({"CALVENTA_START_HIDDEN", "CALVENTA_DEBUG_SHOW"});
  struct Case {
    std::vector<std::string> args;
    std::string mode;
  } cases[] = {
      {{}, "shell"},
      {{"settings"}, "settings"},
      {{"SETTINGS"}, "settings"},
      {{"  Settings \t"}, "settings"},
      {{"--verbose", "settings"}, "shell"},
      {{"setting"}, "shell"},
      {{""}, "shell"},
  };
  for (const auto& c : cases) {
    LaunchProfile p = launchProfileFor(c.args);
    EXPECT_EQ(p.mode, c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

TEST(LaunchProfile, ProfileRecords) {
  EnvGuard env({"CALVENTA_START_HIDDEN", "CALVENTA_DEBUG_SHOW"});
  LaunchProfile shell = launchProfileFor({});
  EXPECT_EQ(shell.title, "Calventa");
  EXPECT_EQ(shell.mutexName, "Local\\Calventa.Shell.Singleton");
  EXPECT_EQ(shell.windowClass, "CalventaShellWindow");
  EXPECT_TRUE(shell.hideOnClose);
  EXPECT_FALSE(shell.showWindowOnStart);
  LaunchProfile settings = launchProfileFor({"settings"});
  EXPECT_EQ(settings.title, "Calventa Settings");
  EXPECT_EQ(settings.mutexName, "Local\\Calventa.Settings.Singleton");
  EXPECT_EQ(settings.windowClass, "CalventaSettingsWindow");
  EXPECT_FALSE(settings.hideOnClose);
  EXPECT_TRUE(settings.showWindowOnStart);
}

TEST(EnvFlag, OnlyExactTruthyTexts) {
  EnvGuard env({"CALVENTA_TEST_FLAG"});
  struct Case {
    const char* value;  // nullptr: unset
    bool want;
  } cases[] = {
      {nullptr, false}, {"", false},    {"1", true},      {"ON", true},     {"on", true},
      {"YES", true},    {"yes", true},  {"TRUE", true},   {"true", true},   {" on ", true},
      {"\tyes\n", true}, {"On", false}, {"True", false},  {"Yes", false},   {"0", false},
      {"false", false}, {"2", false},   {"y", false},     {"enabled", false},
  };
  for (const auto& c : cases) {
    if (c.value) setenv("CALVENTA_TEST_FLAG", c.value, 1);
    else unsetenv("CALVENTA_TEST_FLAG");
    EXPECT_EQ(envFlag("CALVENTA_TEST_FLAG"), c.want) << (c.value ? c.value : "(unset)");
  }
}

TEST(StartVisibility, HiddenWinsOverDebugShow) {
  EnvGuard env({"CALVENTA_START_HIDDEN", "CALVENTA_DEBUG_SHOW"});
  struct Case {
    const char* hidden;
    const char* debugShow;
    bool want;
  } cases[] = {
      {nullptr, nullptr, false}, {nullptr, "1", true},   {"yes", "1", false},
      {nullptr, "True", false},  {"no", "on", true},     {"1", nullptr, false},
  };
  for (const auto& c : cases) {
    if (c.hidden) setenv("CALVENTA_START_HIDDEN", c.hidden, 1);
    else unsetenv("CALVENTA_START_HIDDEN");
    if (c.debugShow) setenv("CALVENTA_DEBUG_SHOW", c.debugShow, 1);
    else unsetenv("CALVENTA_DEBUG_SHOW");
    EXPECT_EQ(showWindowOnStart(), c.want);
    EXPECT_EQ(launchProfileFor({}).showWindowOnStart, c.want);
    EXPECT_TRUE(launchProfileFor({"settings"}).showWindowOnStart);
  }
}

TEST(LowMemoryTuning, BrowserArgumentsSetOnlyWhenBlank) {
  EnvGuard env({kBrowserArgumentsVariable});
  tuneRuntimeForLowMemory();
  EXPECT_STREQ(getenv(kBrowserArgumentsVariable), kDefaultBrowserArguments);
  setenv(kBrowserArgumentsVariable, "   ", 1);
  tuneRuntimeForLowMemory();
  EXPECT_STREQ(getenv(kBrowserArgumentsVariable), kDefaultBrowserArguments);
  setenv(kBrowserArgumentsVariable, "--user-choice", 1);
  tuneRuntimeForLowMemory();
  EXPECT_STREQ(getenv(kBrowserArgumentsVariable), "--user-choice");
}

}  // namespace
