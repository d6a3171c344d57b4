// The inventory's folders as the shell names them in the test's prefix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "desktop/paths.h"
#include "platform/windows/known_folders.h"

namespace calventa::platform {
namespace {

// Compares the folders the inventory code returns with paths built from the profile's environment
// variables. The variables are turned to forward slashes first, because the returned paths must
// hold no backslash, and both sides are lowercased before they are compared. An unset variable
// reads as an empty string.
std::string variable(const char* name) {
  const char* v = std::getenv(name);
  std::string out = v ? v : "";
  for (auto& c : out)
    if (c == '\\') c = '/';
  return out;
}

// Drive letters and case aside, as the shell and the variables may differ there.
std::string folded(std::string s) {
  // The cast keeps bytes above 127, as in UTF-8 names, from reaching tolower as negative values,
  // which is undefined.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(KnownFolders, InventoryFoldersAreAbsoluteAndWhereTheProfileSaysTheyAre) {
  InventoryFolders f = windowsInventoryFolders();
  const std::string appData = variable("APPDATA");
  // Three of the expected paths start with this value, so the test stops here when it is unset.
  ASSERT_FALSE(appData.empty());
  struct Case {
    const char* name;
    std::string got, want;
  } cases[] = {
      {"home", f.home, variable("USERPROFILE")},
      {"user desktop", f.userDesktop, variable("USERPROFILE") + "/Desktop"},
      {"public desktop", f.publicDesktop, variable("PUBLIC") + "/Desktop"},
      {"taskbar pinned", f.pinnedApplicationsDir,
       appData + "/Microsoft/Internet Explorer/Quick Launch/User Pinned/TaskBar"},
      {"start menu pinned", f.pinnedMenuApplicationsDir,
       appData + "/Microsoft/Internet Explorer/Quick Launch/User Pinned/StartMenu"},
      {"user start menu", f.userApplicationMenuDir, appData + "/Microsoft/Windows/Start Menu/Programs"},
      {"public start menu", f.systemApplicationMenuDirs.empty() ? "" : f.systemApplicationMenuDirs[0],
       variable("PROGRAMDATA") + "/Microsoft/Windows/Start Menu/Programs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_GT(desktop::pathRootLength(c.got), 0u) << c.got;
    // The returned path is checked as it came, since folded changes only case and leaves
    // separators alone.
    EXPECT_EQ(c.got.find('\\'), std::string::npos) << c.got;
    EXPECT_EQ(folded(c.got), folded(c.want));
  }
}

}  // namespace
}  // namespace calventa::platform
