// Desktop icons against a window tree with the desktop's class names built by
// a helper process (Wine has no such desktop), and the marker that lets a
// later start put them back after the process that hid them was killed.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/desktop_icons_guard.h"
#include "platform/windows/desktop_icons_windows.h"
#include "platform/windows/owner_marker_windows.h"
#include "unit/platform_windows/helper_process.h"

namespace calventa::platform {
namespace {

namespace fs = std::filesystem;
using testing::HelperProcess;

HWND shellView() {
  auto h = ResolveDesktopHandles();
  return h ? h->shellView : nullptr;
}

TEST(WindowsDesktopIcons, NoDesktopWindowIsAnError) {
  auto icons = MakeWindowsDesktopIcons();
  EXPECT_EQ(icons->Visible().message(), "could not locate the desktop icon window");
  EXPECT_EQ(icons->SetVisible(false).message(), "could not locate the desktop icon window");
}

TEST(WindowsDesktopIcons, HiddenAndShownUnderEitherRoot) {
  struct Case {
    const char* root;
    const char* listTitle;
  } cases[] = {{"Progman", "FolderView"}, {"WorkerW", "\"\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    HelperProcess tree("desktop-tree", std::string(c.root) + " " + c.listTitle);
    ASSERT_TRUE(tree.WaitReady());
    auto handles = ResolveDesktopHandles();
    ASSERT_TRUE(handles.ok()) << handles.message();
    EXPECT_EQ(handles->rootClass, c.root);
    auto icons = MakeWindowsDesktopIcons();
    EXPECT_TRUE(icons->Visible().value());
    EXPECT_EQ(icons->CurrentSetting().value(), "visible");
    ASSERT_TRUE(icons->SetVisible(false).ok());
    EXPECT_FALSE(IsWindowVisible(handles->shellView));
    EXPECT_FALSE(icons->Visible().value());
    EXPECT_EQ(icons->CurrentSetting().value(), "hidden");
    ASSERT_TRUE(icons->RestoreSetting("visible").ok());
    EXPECT_TRUE(IsWindowVisible(handles->shellView));
  }
}

class Marker : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    dir = fs::path(tmp) / ("calventa-marker-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "desktop-icons").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  std::string path;
};

TEST_F(Marker, OwnersAliveAndGone) {
  auto marker = MakeWindowsFileMarker(path);
  EXPECT_FALSE(marker->Load().value().has_value());
  ASSERT_TRUE(marker->Save("one").ok());
  ASSERT_TRUE(marker->Save("two").ok());
  EXPECT_EQ(marker->Load().value().value(), "two");
  ASSERT_TRUE(marker->Remove().ok());
  EXPECT_TRUE(marker->Remove().ok());

  ProcessOwner self = marker->Self();
  EXPECT_EQ(self.pid, GetCurrentProcessId());
  EXPECT_FALSE(self.instance.empty());
  EXPECT_TRUE(marker->Alive(self));
  // The same id with another start time is another process.
  EXPECT_FALSE(marker->Alive(ProcessOwner{self.pid, self.instance + "1"}));
  HelperProcess ended("hold-hotkey", "");
  ASSERT_TRUE(ended.WaitReady());
  ProcessOwner other{ended.pid(), WindowsProcessInstance(ended.pid())};
  EXPECT_TRUE(marker->Alive(other));
  ended.Kill();
  EXPECT_FALSE(marker->Alive(other));
}

TEST_F(Marker, IconsComeBackAfterTheHidingProcessWasKilled) {
  HelperProcess tree("desktop-tree", "Progman FolderView");
  ASSERT_TRUE(tree.WaitReady());
  auto icons = MakeWindowsDesktopIcons();
  ASSERT_TRUE(icons->Visible().value());
  {
    HelperProcess hider("hide-icons", HelperProcess::windowsPath(path));
    ASSERT_TRUE(hider.WaitReady());
    EXPECT_FALSE(icons->Visible().value());
    EXPECT_TRUE(fs::exists(path));
    // While the hider runs, a second start leaves its icons alone.
    app::DesktopIconsGuard early(icons, MakeWindowsFileMarker(path), Clock::system());
    EXPECT_TRUE(early.RecoverAbandoned().ok());
    EXPECT_FALSE(icons->Visible().value());
    EXPECT_TRUE(fs::exists(path));
    hider.Kill();  // no clean-up of its own
  }
  EXPECT_FALSE(icons->Visible().value());
  app::DesktopIconsGuard next(icons, MakeWindowsFileMarker(path), Clock::system());
  ASSERT_TRUE(next.RecoverAbandoned().ok());
  EXPECT_TRUE(icons->Visible().value());
  EXPECT_TRUE(IsWindowVisible(shellView()));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace calventa::platform
