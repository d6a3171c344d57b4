// A second process for the Windows backend's tests: holds a hotkey, waits
// for a hotkey press, builds a window tree with the desktop's class names,
// hides the desktop icons and stays (to be killed), or shows an orb.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "app/desktop_icons_guard.h"
#include "common/clock.h"
#include "platform/windows/desktop_icons_windows.h"
#include "platform/windows/hotkey_windows.h"
#include "platform/windows/owner_marker_windows.h"
#include "platform/windows/program_icon.h"
#include "platform/windows/tray_windows.h"
#include "platform/windows/window_placement_windows.h"

using namespace calventa;
using namespace calventa::platform;

namespace {

void signal(const char* name) {
  if (HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, name)) {
    SetEvent(e);
    CloseHandle(e);
  }
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path + ".tmp") << text << "\n";
  MoveFileExA((path + ".tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void pumpFor(DWORD ms, const std::function<bool()>& done = [] { return false; }) {
  ULONGLONG end = GetTickCount64() + ms;
  MSG msg;
  while ((ms == INFINITE || GetTickCount64() < end) && !done()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

HWND makeWindow(const wchar_t* cls, const wchar_t* title, DWORD style, HWND parent, int x, int y, int w,
                int h, HBRUSH brush = nullptr) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  wc.hbrBackground = brush;
  RegisterClassW(&wc);
  return CreateWindowExW(0, cls, title, style, x, y, w, h, parent, nullptr, wc.hInstance, nullptr);
}

int holdHotkey(const char* ready) {
  if (!RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'K')) return 3;
  signal(ready);
  Sleep(INFINITE);
  return 0;
}

// Ctrl+Alt+K through the real backend, in a focused window of ours (a Wine
// desktop only hands keys to its windows while one of them has the focus).
int hotkeyWindow(const std::string& dir) {
  auto backend = MakeWindowsHotkey();
  auto events = std::make_shared<GlobalHotkeyQueue>(16);
  Status s = backend->Register(HotkeyChord{{true, true, false}, "K"}, events);
  if (!s.ok()) {
    write(dir + "/result", "register: " + s.message());
    return 3;
  }
  HWND hwnd = makeWindow(L"CalventaHotkeyTarget", L"calventa hotkey target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         nullptr, 0, 0, 400, 300);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  write(dir + "/ready", "ready");
  pumpFor(30000, [&] { return events->size() > 0; });
  write(dir + "/result", events->size() > 0 ? "triggered" : "no press");
  (void)backend->Unregister();
  return 0;
}

int desktopTree(const char* rootClass, const char* listTitle, const char* ready) {
  std::wstring root(rootClass, rootClass + std::strlen(rootClass));
  std::wstring title(listTitle, listTitle + std::strlen(listTitle));
  HWND top = makeWindow(root.c_str(), L"", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 64, 64);
  HWND view = makeWindow(L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE, top, 0, 0, 64, 64);
  HWND list = makeWindow(L"SysListView32", title.c_str(), WS_CHILD | WS_VISIBLE, view, 0, 0, 64, 64);
  if (!top || !view || !list) return 3;
  signal(ready);
  pumpFor(INFINITE);
  return 0;
}

int hideIcons(const char* marker, const char* ready) {
  app::DesktopIconsGuard guard(MakeWindowsDesktopIcons(), MakeWindowsFileMarker(marker), Clock::system());
  auto outcome = guard.HideForSession();
  if (!outcome.hid) return 3;
  signal(ready);
  Sleep(INFINITE);
  return 0;
}

// A red 200-pixel window at (100, 100) clipped to its inscribed ellipse.
int orb(const std::string& dir) {
  std::string dpi = EnableWindowsDpiAwareness();
  HWND hwnd = makeWindow(L"CalventaOrbProbe", L"calventa orb", WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200,
                         200, CreateSolidBrush(RGB(255, 0, 0)));
  if (!hwnd) return 3;
  auto placement = MakeWindowsWindowPlacement();
  Status tool = placement->ConfigureAsToolWindow();
  Status region = placement->ApplyCurrentWindowEllipseRegion(0, 0, 200, 200);
  auto scale = placement->CurrentWindowScale();
  UpdateWindow(hwnd);
  pumpFor(300);
  write(dir + "/ready", "tool=" + std::string(tool.ok() ? "ok" : tool.message()) +
                            " region=" + (region.ok() ? "ok" : region.message()) +
                            " scale=" + (scale ? std::to_string(*scale) : scale.message()) + " dpi=" + dpi);
  pumpFor(30000, [&] { return GetFileAttributesA((dir + "/done").c_str()) != INVALID_FILE_ATTRIBUTES; });
  return 0;
}

// The program's icon on a window and on the tray: 0 when both carry it.
int icons() {
  HWND hwnd = makeWindow(L"CalventaIconProbe", L"icon", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  if (!MakeWindowsWindowPlacement()->ApplyWindowIcon().ok()) return 3;
  HICON own = LoadProgramIcon(0);
  if (!own || !SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0) || !SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0))
    return 4;
  auto tray = MakeWindowsTray();
  if (!tray->Start("Calventa", std::make_shared<TrayQueue>(16)).ok()) return 5;
  HWND trayWindow = FindWindowW(kTrayWindowClass, kTrayWindowClass);
  bool trayHasIt = trayWindow && reinterpret_cast<HICON>(GetClassLongPtrW(trayWindow, GCLP_HICON)) == own;
  (void)tray->Stop();
  return trayHasIt ? 0 : 6;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold-hotkey" && argc == 3) return holdHotkey(argv[2]);
  if (mode == "hotkey-window" && argc == 3) return hotkeyWindow(argv[2]);
  if (mode == "desktop-tree" && argc == 5) return desktopTree(argv[2], argv[3], argv[4]);
  if (mode == "hide-icons" && argc == 4) return hideIcons(argv[2], argv[3]);
  if (mode == "orb" && argc == 3) return orb(argv[2]);
  if (mode == "icons") return icons();
  std::fprintf(stderr, "usage: windows_test_helper MODE ARGS\n");
  return 2;
}
