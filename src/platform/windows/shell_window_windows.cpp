#include "platform/windows/shell_window_windows.h"

#include <dwmapi.h>

#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

int dpiOf(HWND window) {
  UINT dpi = window ? GetDpiForWindow(window) : 0;
  return dpi ? static_cast<int>(dpi) : 96;
}

}  // namespace

int DevicePixels(HWND window, int logical) { return MulDiv(logical, dpiOf(window), 96); }
int LogicalPixels(HWND window, int device) { return MulDiv(device, 96, dpiOf(window)); }

HWND CreateShellWindow(const ShellLaunchOptions& options, WNDPROC proc, void* param) {
  std::wstring className = win::wide(options.windowClass.empty() ? "CalventaShell" : options.windowClass);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = className.c_str();
  RegisterClassExW(&wc);  // registered by an earlier run: the same class serves
  DWORD style = options.frameless ? WS_POPUP : WS_OVERLAPPEDWINDOW;
  if (!options.frameless && !options.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  DWORD exStyle = options.alwaysOnTop ? WS_EX_TOPMOST : 0;
  HWND window = CreateWindowExW(exStyle, className.c_str(), win::wide(options.title).c_str(), style, CW_USEDEFAULT,
                                CW_USEDEFAULT, options.width, options.height, nullptr, nullptr, wc.hInstance, param);
  if (!window) return nullptr;
  SetWindowPos(window, nullptr, 0, 0, DevicePixels(window, options.width), DevicePixels(window, options.height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Dark title and frame, and no backdrop material behind the page; systems
  // before Windows 11 refuse the backdrop and keep their default.
  BOOL dark = TRUE;
  DwmSetWindowAttribute(window, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof dark);
  int backdrop = 1;  // DWMSBT_NONE
  DwmSetWindowAttribute(window, 38 /* DWMWA_SYSTEMBACKDROP_TYPE */, &backdrop, sizeof backdrop);
  if (options.transparent) {
    // The whole client area composited with what lies behind it: where the
    // page is transparent, the desktop shows through.
    MARGINS glass{-1, -1, -1, -1};
    DwmExtendFrameIntoClientArea(window, &glass);
  }
  return window;
}

}  // namespace calventa::platform
