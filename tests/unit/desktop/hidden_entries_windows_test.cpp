// Entries the Windows shell keeps out of view stay out of the inventory.
#include <windows.h>

#include <gtest/gtest.h>

#include "desktop/service.h"
#include "fakes/inventory_support.h"
#include "platform/windows/wide.h"

namespace calventa::desktop {
namespace {

using namespace testing;

TEST(WindowsHiddenEntries, HiddenAndSystemFilesAndDesktopIniAreLeftOut) {
  TempDir tmp;
  const std::string desk = tmp / "Desktop";
  struct Case {
    const char* name;
    DWORD attributes;
    bool listed;
  } cases[] = {
      {"plain.txt", FILE_ATTRIBUTE_NORMAL, true},
      {"readonly.txt", FILE_ATTRIBUTE_READONLY, true},
      {"hidden.txt", FILE_ATTRIBUTE_HIDDEN, false},
      {"system.txt", FILE_ATTRIBUTE_SYSTEM, false},
      {"Desktop.INI", FILE_ATTRIBUTE_NORMAL, false},
      {"Hidden folder", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY, false},
  };
  for (const auto& c : cases) {
    std::string path = desk + "/" + c.name;
    if (c.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      ASSERT_TRUE(CreateDirectoryW(win::wide(path).c_str(), nullptr)) << c.name;
    } else {
      writeFile(path, "x");
    }
    ASSERT_TRUE(SetFileAttributesW(win::wide(path).c_str(), c.attributes & ~FILE_ATTRIBUTE_DIRECTORY))
        << c.name;
  }
  Folders folders;
  folders.userDesktop = desk;
  auto service = NewService(InventoryServices{}, folders);
  (void)service->refresh("");
  Snapshot s = service->Snapshot();
  for (const auto& c : cases) {
    bool found = false;
    for (const auto& item : s.Items) found = found || item.Path == desk + "/" + c.name;
    EXPECT_EQ(found, c.listed) << c.name;
  }
  for (const auto& c : cases)  // TempDir removes only what it may write
    SetFileAttributesW(win::wide(desk + "/" + c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace calventa::desktop
