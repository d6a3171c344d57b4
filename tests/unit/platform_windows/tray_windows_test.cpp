// The tray icon in Wine's notification area, driven through the messages its
// hidden window gets from the shell (a click cannot be made here).
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/tray_windows.h"

namespace calventa::platform {
namespace {

// Whether the shell knows the icon: changing a missing icon fails.
bool iconShown(HWND hwnd) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd;
  nid.uID = kTrayIconId;
  nid.uFlags = NIF_TIP;
  wcscpy(nid.szTip, L"Calventa");
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

std::vector<std::string> drain(TrayQueue& q) {
  std::vector<std::string> types;
  while (q.size() > 0) types.push_back(q.pop()->type);
  return types;
}

TEST(WindowsTray, IconMenuCommandsAndTaskbarRestart) {
  auto tray = MakeWindowsTray();
  auto events = std::make_shared<TrayQueue>(16);
  ASSERT_TRUE(tray->Start("Calventa", events).ok());
  HWND hwnd = FindWindowW(kTrayWindowClass, kTrayWindowClass);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(iconShown(hwnd));

  // Menu items (as the menu's choice arrives), then clicks on the icon.
  for (int command : {1002, 1001, 1003, 4242}) SendMessageW(hwnd, WM_COMMAND, command, 0);
  EXPECT_EQ(drain(*events), (std::vector<std::string>{"toggle_desktop_icons", "open_main", "quit"}));
  for (UINT note : {UINT(NIN_SELECT), UINT(NIN_KEYSELECT), UINT(WM_LBUTTONUP), UINT(WM_MOUSEMOVE)})
    SendMessageW(hwnd, kTrayCallbackMessage, 0, MAKELPARAM(note, kTrayIconId));
  EXPECT_EQ(drain(*events), (std::vector<std::string>{"open_main", "open_main", "open_main"}));

  // A new taskbar has no icons until the tray adds its own again.
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd;
  nid.uID = kTrayIconId;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
  EXPECT_FALSE(iconShown(hwnd));
  SendMessageW(hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(iconShown(hwnd));

  ASSERT_TRUE(tray->Stop().ok());
  EXPECT_FALSE(iconShown(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(events->closed());
  EXPECT_FALSE(events->pop().has_value());
  EXPECT_TRUE(tray->Stop().ok());
}

// The menu the shell's context-menu notice opens, read back and driven by
// keys posted to it (no pointer clicks here).
TEST(WindowsTray, ContextMenuItemsAndChoice) {
  auto tray = MakeWindowsTray();
  auto events = std::make_shared<TrayQueue>(16);
  ASSERT_TRUE(tray->Start("Calventa", events).ok());
  HWND hwnd = FindWindowW(kTrayWindowClass, kTrayWindowClass);
  ASSERT_NE(hwnd, nullptr);
  PostMessageW(hwnd, kTrayCallbackMessage, 0, MAKELPARAM(WM_CONTEXTMENU, kTrayIconId));
  HWND menuWindow = nullptr;
  for (int i = 0; i < 200 && !(menuWindow = FindWindowW(L"#32768", nullptr)); ++i) Sleep(25);
  ASSERT_NE(menuWindow, nullptr);
  auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
  ASSERT_NE(menu, nullptr);
  std::vector<std::pair<UINT, std::wstring>> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = L"";
    GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
    items.emplace_back(GetMenuItemID(menu, i), text);
  }
  EXPECT_EQ(items, (std::vector<std::pair<UINT, std::wstring>>{
                       {1002, L"Toggle Desktop Icons"}, {1001, L"Open Calventa"}, {0, L""}, {1003, L"Quit Calventa"}}));
  // Down to the third item (the separator is skipped) and chosen.
  for (WPARAM key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) PostMessageW(menuWindow, WM_KEYDOWN, key, 0);
  for (int i = 0; i < 400 && events->size() == 0; ++i) Sleep(25);
  EXPECT_EQ(drain(*events), std::vector<std::string>{"quit"});
  ASSERT_TRUE(tray->Stop().ok());
}

TEST(WindowsTray, FullQueueDropsInsteadOfBlocking) {
  auto tray = MakeWindowsTray();
  auto events = std::make_shared<TrayQueue>(2);
  ASSERT_TRUE(tray->Start("Calventa", events).ok());
  HWND hwnd = FindWindowW(kTrayWindowClass, kTrayWindowClass);
  ASSERT_NE(hwnd, nullptr);
  for (int i = 0; i < 5; ++i) SendMessageW(hwnd, WM_COMMAND, 1001, 0);
  EXPECT_EQ(events->size(), 2u);
  ASSERT_TRUE(tray->Stop().ok());
}

}  // namespace
}  // namespace calventa::platform
