// Windows roots in the inventory's "/" paths: drives and shares stay whole.
#include <gtest/gtest.h>

#include "desktop/paths.h"

namespace calventa::desktop {
namespace {

// Runs each sample path through root length, cleaning, splitting and depth, so the functions agree
// on where a root ends. "//server/share/" is a 15-character root that adds nothing to the depth,
// while "//usr///share" has an empty second name and falls back to "/".
TEST(WindowsPaths, RootsStayWholeThroughCleaningAndSplitting) {
  struct Case {
    std::string path;
    size_t root;
    // Splitting works on the raw path, so dir keeps the ".." parts that clean resolves.
    std::string clean, dir, base;
    int depth;
  } cases[] = {
      {"C:/Users/u/Desktop", 3, "C:/Users/u/Desktop", "C:/Users/u", "Desktop", 3},
      {"c:/a/../../b", 3, "c:/b", "c:/a/../..", "b", 1},
      {"C:/", 3, "C:/", "C:/", "C:/", 0},
      {"C:/a", 3, "C:/a", "C:/", "a", 1},
      {"//server/share/x/./y", 15, "//server/share/x/y", "//server/share/x/.", "y", 2},
      {"//usr///share", 1, "/usr/share", "//usr//", "share", 2},
      {"C:relative", 0, "C:relative", "", "C:relative", 1},
      {"x/y", 0, "x/y", "x", "y", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pathRootLength(c.path), c.root);
    EXPECT_EQ(cleanPath(c.path), c.clean);
    EXPECT_EQ(dirName(c.path), c.dir);
    EXPECT_EQ(baseName(c.path), c.base);
    EXPECT_EQ(pathDepth(c.path), c.depth);
  }
}

}  // namespace
}  // namespace calventa::desktop
