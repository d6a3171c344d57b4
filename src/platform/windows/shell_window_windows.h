// The shell's top-level window as the launch options describe it: frameless
// or framed, transparent, always on top, in logical pixels.
#pragma once

#include <windows.h>

#include "platform/window_shell.h"

namespace calventa::platform {

// Hidden until shown; param reaches WM_NCCREATE. Null on failure (GetLastError).
HWND CreateShellWindow(const ShellLaunchOptions& options, WNDPROC proc, void* param);

// Logical pixels to the window's device pixels and back.
int DevicePixels(HWND window, int logical);
int LogicalPixels(HWND window, int device);

}  // namespace calventa::platform
