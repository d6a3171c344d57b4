// The base folders of each kind, from one rule set, for a given environment.
#include <gtest/gtest.h>

#include <map>

#include "common/user_folders.h"

namespace calventa {
namespace {

std::string shown(const Result<std::string>& r) { return r ? *r : "error: " + r.message(); }

TEST(UserFolders, FollowTheBaseFolderRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string, std::less<>> vars;
    const char *config, *state, *cache, *runtime, *data;
  } cases[] = {
      {"only a home", {{"HOME", "/home/u"}},
       "/home/u/.config", "/home/u/.local/state", "/home/u/.cache", "error: $XDG_RUNTIME_DIR is not set",
       "/home/u/.local/share"},
      {"every variable, trailing slashes dropped",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/c/"}, {"XDG_STATE_HOME", "/s"}, {"XDG_CACHE_HOME", "/k//"},
        {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"XDG_DATA_HOME", "/d/"}},
       "/c", "/s", "/k", "/run/user/1000", "/d"},
      {"relative values are ignored",
       {{"HOME", "/home/u/"}, {"XDG_CONFIG_HOME", "rel"}, {"XDG_STATE_HOME", ""}, {"XDG_RUNTIME_DIR", "run"},
        {"XDG_DATA_HOME", "./d"}},
       "/home/u/.config", "/home/u/.local/state", "/home/u/.cache", "error: $XDG_RUNTIME_DIR is not set",
       "/home/u/.local/share"},
      {"no home at all", {{"HOME", "relative"}},
       "error: neither $XDG_CONFIG_HOME nor $HOME is set", "error: neither $XDG_STATE_HOME nor $HOME is set",
       "error: neither $XDG_CACHE_HOME nor $HOME is set", "error: $XDG_RUNTIME_DIR is not set",
       "error: neither $XDG_DATA_HOME nor $HOME is set"},
      {"the root as home", {{"HOME", "/"}}, "/.config", "/.local/state", "/.cache",
       "error: $XDG_RUNTIME_DIR is not set", "/.local/share"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserFolders f = userFoldersFor(MapEnvironment(c.vars));
    EXPECT_EQ(shown(f.config), c.config);
    EXPECT_EQ(shown(f.state), c.state);
    EXPECT_EQ(shown(f.cache), c.cache);
    EXPECT_EQ(shown(f.runtime), c.runtime);
    EXPECT_EQ(shown(f.data), c.data);
  }
}

}  // namespace
}  // namespace calventa
