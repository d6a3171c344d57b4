// The Windows places of each kind, for a given environment.
#include <gtest/gtest.h>

#include <map>

#include "common/user_folders.h"

namespace calventa {
namespace {

std::string shown(const Result<std::string>& r) { return r ? *r : "error: " + r.message(); }

TEST(UserFolders, FollowTheWindowsPlaces) {
  struct Case {
    const char* name;
    std::map<std::string, std::string, std::less<>> vars;
    const char *config, *state, *cache, *runtime;
  } cases[] = {
      {"the usual profile",
       {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}, {"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"},
        {"TEMP", "C:\\Users\\u\\AppData\\Local\\Temp\\"}},
       "C:\\Users\\u\\AppData\\Roaming", "C:\\Users\\u\\AppData\\Local", "C:\\Users\\u\\AppData\\Local",
       "C:\\Users\\u\\AppData\\Local\\Temp"},
      {"TMP when TEMP is missing, shares kept",
       {{"APPDATA", "\\\\server\\share\\u"}, {"LOCALAPPDATA", "D:/local"}, {"TMP", "D:\\t"}},
       "\\\\server\\share\\u", "D:/local", "D:/local", "D:\\t"},
      {"relative values are ignored",
       {{"APPDATA", "Roaming"}, {"LOCALAPPDATA", ""}, {"TEMP", "C:"}},
       "error: %APPDATA% is not set", "error: %LOCALAPPDATA% is not set",
       "error: %LOCALAPPDATA% is not set", "error: %TMP% is not set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapEnvironment env;
    for (const auto& [k, v] : c.vars) env.set(k, v);
    UserFolders f = userFoldersFor(env);
    EXPECT_EQ(shown(f.config), c.config);
    EXPECT_EQ(shown(f.state), c.state);
    EXPECT_EQ(shown(f.cache), c.cache);
    EXPECT_EQ(shown(f.runtime), c.runtime);
  }
}

}  // namespace
}  // namespace calventa
