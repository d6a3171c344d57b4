// The desktop's icons on Windows: the shell view window (SHELLDLL_DefView)
// that holds the desktop's list view, shown or hidden, found anew for every
// call so a restarted desktop shell is found again.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "common/result.h"
#include "platform/desktop_icons.h"

namespace calventa::platform {

struct DesktopHandles {
  HWND root = nullptr;      // normally "Progman"; "WorkerW" on some desktops
  std::string rootClass;
  HWND shellView = nullptr; // hiding this hides the icons
  HWND listView = nullptr;
};

// Under "Progman" first, else under the first top-level window that holds the view.
Result<DesktopHandles> ResolveDesktopHandles();

std::shared_ptr<DesktopIcons> MakeWindowsDesktopIcons();

}  // namespace calventa::platform
