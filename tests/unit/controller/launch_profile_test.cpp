#include <gtest/gtest.h>

#include "app/launch_profile.h"

using namespace calventa::app;

namespace {


TEST(LaunchProfile, FirstArgumentPicksTheProfile) {
  calventa::MapEnvironment env;  // the process's own stays as it is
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
    LaunchProfile p = launchProfileFor(c.args, env);
    EXPECT_EQ(toString(p.mode), c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

TEST(LaunchProfile, ProfileRecords) {
  calventa::MapEnvironment env;  // the process's own stays as it is
  LaunchProfile shell = launchProfileFor({}, env);
  EXPECT_EQ(shell.title, "Calventa");
  EXPECT_EQ(shell.instanceName, "Calventa.Shell.Singleton");
  EXPECT_EQ(shell.windowClass, "CalventaShellWindow");
  EXPECT_TRUE(shell.hideOnClose);
  EXPECT_FALSE(shell.showWindowOnStart);
  LaunchProfile settings = launchProfileFor({"settings"}, env);
  EXPECT_EQ(settings.title, "Calventa Settings");
  EXPECT_EQ(settings.instanceName, "Calventa.Settings.Singleton");
  EXPECT_EQ(settings.windowClass, "CalventaSettingsWindow");
  EXPECT_FALSE(settings.hideOnClose);
  EXPECT_TRUE(settings.showWindowOnStart);
}

TEST(EnvFlag, OnlyExactTruthyTexts) {
  calventa::MapEnvironment env;  // the process's own stays as it is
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
    if (c.value) env.set("CALVENTA_TEST_FLAG", c.value);
    else env.unset("CALVENTA_TEST_FLAG");
    EXPECT_EQ(envFlag(env, "CALVENTA_TEST_FLAG"), c.want) << (c.value ? c.value : "(unset)");
  }
}

TEST(StartVisibility, HiddenWinsOverDebugShow) {
  calventa::MapEnvironment env;  // the process's own stays as it is
  struct Case {
    const char* hidden;
    const char* debugShow;
    bool want;
  } cases[] = {
      {nullptr, nullptr, false}, {nullptr, "1", true},   {"yes", "1", false},
      {nullptr, "True", false},  {"no", "on", true},     {"1", nullptr, false},
  };
  for (const auto& c : cases) {
    if (c.hidden) env.set("CALVENTA_START_HIDDEN", c.hidden);
    else env.unset("CALVENTA_START_HIDDEN");
    if (c.debugShow) env.set("CALVENTA_DEBUG_SHOW", c.debugShow);
    else env.unset("CALVENTA_DEBUG_SHOW");
    EXPECT_EQ(showWindowOnStart(env), c.want);
    EXPECT_EQ(launchProfileFor({}, env).showWindowOnStart, c.want);
    EXPECT_TRUE(launchProfileFor({"settings"}, env).showWindowOnStart);
  }
}

}  // namespace
