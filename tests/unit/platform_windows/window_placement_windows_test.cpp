// Placement of the process's own window: found, moved, clipped and styled as
// the system reports it back.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "platform/windows/display_changes_windows.h"
#include "platform/windows/window_placement_windows.h"
#include "unit/platform_windows/helper_process.h"

namespace calventa::platform {
namespace {

class OwnWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CalventaPlacementTest";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(WS_EX_APPWINDOW, wc.lpszClassName, L"placement", WS_OVERLAPPEDWINDOW, 50, 60,
                           300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override { DestroyWindow(hwnd); }

  static Rect rectOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return Rect{r.left, r.top, r.right, r.bottom};
  }

  HWND hwnd = nullptr;
  std::shared_ptr<WindowPlacement> placement = MakeWindowsWindowPlacement();
};

TEST_F(OwnWindow, OnlyAVisibleWindowIsFound) {
  const std::string notFound = "visible window for current process not found";
  EXPECT_EQ(placement->CurrentProcessWindowRect().message(), notFound);
  EXPECT_EQ(placement->ApplyCurrentWindowEllipseRegion(0, 0, 10, 10).message(), notFound);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(placement->CurrentProcessWindowRect().ok());
  // The cached window is checked again at every use.
  ShowWindow(hwnd, SW_HIDE);
  EXPECT_EQ(placement->CurrentProcessWindowRect().message(), notFound);
}

TEST_F(OwnWindow, BoundsRegionsScaleAndStyles) {
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(placement->ApplyCurrentWindowBounds(Rect{110, 120, 310, 320}).ok());
  EXPECT_EQ(rectOf(hwnd), (Rect{110, 120, 310, 320}));
  EXPECT_EQ(placement->CurrentProcessWindowRect().value(), (Rect{110, 120, 310, 320}));
  EXPECT_EQ(placement->ApplyCurrentWindowBounds(Rect{10, 10, 10, 50}).message(),
            "invalid bounds: {Left:10 Top:10 Right:10 Bottom:50}");
  EXPECT_EQ(rectOf(hwnd), (Rect{110, 120, 310, 320}));

  ASSERT_TRUE(placement->ApplyCurrentWindowEllipseRegion(0, 0, 200, 200).ok());
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(hwnd, rgn), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(rgn, 100, 100));
  EXPECT_TRUE(PtInRegion(rgn, 100, 2));
  EXPECT_FALSE(PtInRegion(rgn, 10, 10));
  EXPECT_FALSE(PtInRegion(rgn, 195, 195));
  EXPECT_EQ(placement->ApplyCurrentWindowEllipseRegion(1, 2, 0, 5).message(),
            "invalid ellipse size: left=1 top=2 width=0 height=5");
  // A refused region leaves the ellipse in force.
  ASSERT_EQ(GetWindowRgn(hwnd, rgn), COMPLEXREGION);
  ASSERT_TRUE(placement->ApplyCurrentWindowRectRegion(150, 100).ok());
  ASSERT_EQ(GetWindowRgn(hwnd, rgn), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(rgn, 149, 99));
  EXPECT_FALSE(PtInRegion(rgn, 150, 50));
  EXPECT_EQ(placement->ApplyCurrentWindowRectRegion(-1, 5).message(), "invalid region size: -1x5");
  DeleteObject(rgn);

  // 96 DPI unless the prefix says otherwise (its LogPixels).
  EXPECT_DOUBLE_EQ(placement->CurrentWindowScale().value(), 1.0);

  ASSERT_TRUE(placement->ConfigureAsToolWindow().ok());
  LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE), ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(placement->CurrentProcessWindowRect().value(), (Rect{110, 120, 310, 320}));
  // Again on a window that has the styles: nothing changes.
  ASSERT_TRUE(placement->ConfigureAsToolWindow().ok());
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE), style);
}

TEST_F(OwnWindow, TheProgramsIconWhereThereIsOne) {
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  // This program carries no icon.
  EXPECT_EQ(placement->ApplyWindowIcon().message(), "LoadImageW failed: the program carries no icon");
  // The helper does: on its window at both sizes and on its tray window.
  testing::HelperProcess helper("icons", "", false);
  EXPECT_EQ(helper.ExitCode(), 0);
}

TEST(WindowsPlacement, WorkAreasAndMonitors) {
  auto placement = MakeWindowsWindowPlacement();
  auto monitors = placement->MonitorRects();
  ASSERT_TRUE(monitors.ok());
  ASSERT_FALSE(monitors->empty());
  Rect primary = (*monitors)[0];
  EXPECT_GT(primary.width(), 0);
  // The all-zero rectangle is the primary monitor; one far off the screen the nearest.
  auto work = placement->WorkAreaForRect(Rect{});
  ASSERT_TRUE(work.ok());
  EXPECT_GE(work->Left, primary.Left);
  EXPECT_LE(work->Right, primary.Right);
  EXPECT_GT(work->height(), 0);
  EXPECT_EQ(placement->WorkAreaForRect(Rect{100000, 100000, 100010, 100010}).value(), *work);
  EXPECT_TRUE(placement->CursorPosition().ok());
  // Refused under Wine; the program carries on with the text as a warning.
  EXPECT_FALSE(EnableWindowsDpiAwareness().empty());
}

TEST(WindowsPlacement, MonitorChangesReachTheHandlerUntilItIsCleared) {
  auto placement = MakeWindowsWindowPlacement();
  std::atomic<int> calls{0};
  placement->SetMonitorsChangedHandler([&] { ++calls; });
  HWND watcher = FindWindowW(kDisplayWatcherClass, nullptr);
  ASSERT_NE(watcher, nullptr);
  EXPECT_FALSE(IsWindowVisible(watcher));
  // What the system broadcasts to top-level windows.
  SendMessageW(watcher, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
  SendMessageW(watcher, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  SendMessageW(watcher, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
  EXPECT_EQ(calls.load(), 2);

  // A new handler replaces the old one; null ends the watching.
  std::atomic<int> later{0};
  placement->SetMonitorsChangedHandler([&] { ++later; });
  watcher = FindWindowW(kDisplayWatcherClass, nullptr);
  ASSERT_NE(watcher, nullptr);
  SendMessageW(watcher, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 800));
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(later.load(), 1);
  placement->SetMonitorsChangedHandler(nullptr);
  EXPECT_EQ(FindWindowW(kDisplayWatcherClass, nullptr), nullptr);
}

}  // namespace
}  // namespace calventa::platform
