/*
 * Reports and switches the visibility of the desktop icons by acting on the shell view window that
 * holds them. Both operations resolve the handles first, then check that the view still exists,
 * since the shell may end between the two steps. The search tries one well-known root and then
 * walks the top-level windows, and the first root with both a view and a list view wins. Failures
 * come back as error values.
 */
#include "platform/windows/desktop_icons_windows.h"

#include <cstdio>

#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

constexpr const char* kNotFound = "could not locate the desktop icon window";

// Writes out only once the view and the list are both found, so a failed root leaves it untouched
// and the search can go on to the next.
bool resolveUnder(HWND root, DesktopHandles& out) {
  if (!root) return false;
  HWND view = FindWindowExW(root, nullptr, L"SHELLDLL_DefView", nullptr);
  if (!view) return false;
  HWND list = FindWindowExW(view, nullptr, L"SysListView32", L"FolderView");
  // A list view under another title is accepted too.
  if (!list) list = FindWindowExW(view, nullptr, L"SysListView32", nullptr);
  if (!list) return false;
  wchar_t cls[256];
  int n = GetClassNameW(root, cls, 256);
  out = DesktopHandles{root, n > 0 ? win::narrow(std::wstring_view(cls, n)) : "unknown", view, list};
  return true;
}

Status ensureWindow(HWND hwnd) {
  if (!hwnd) return Error(kNotFound);
  if (!IsWindow(hwnd)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "invalid window handle: 0x%llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    return Error(buf);
  }
  return Status::Ok();
}

class WindowsDesktopIcons final : public DesktopIcons {
 public:
  Result<bool> Visible() override {
    auto handles = ResolveDesktopHandles();
    if (!handles) return handles.error();
    if (Status s = ensureWindow(handles->shellView); !s.ok()) return s.error();
    // IsWindowVisible also gives FALSE when a parent of the view is hidden.
    return IsWindowVisible(handles->shellView) != FALSE;
  }

  Status SetVisible(bool visible) override {
    auto handles = ResolveDesktopHandles();
    if (!handles) return handles.error();
    if (Status s = ensureWindow(handles->shellView); !s.ok()) return s;
    // ShowWindow returns the earlier visibility, not success, so its result says nothing about
    // failure.
    ShowWindow(handles->shellView, visible ? SW_SHOW : SW_HIDE);
    RedrawWindow(handles->shellView, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    return Status::Ok();
  }
};

}  // namespace

Result<DesktopHandles> ResolveDesktopHandles() {
  DesktopHandles found;
  if (resolveUnder(FindWindowW(L"Progman", nullptr), found)) return found;
  struct Search {
    DesktopHandles* out;
    bool hit = false;
  } search{&found};
  // EnumWindows returns FALSE both on failure and when the callback stops it. The cleared error
  // code and hit tell the two apart.
  SetLastError(0);
  BOOL finished = EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (!resolveUnder(hwnd, *s->out)) return TRUE;
        s->hit = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (search.hit) return found;
  if (!finished && GetLastError() != 0) return Error("EnumWindows failed: " + win::errorText(GetLastError()));
  return Error(kNotFound);
}

std::shared_ptr<DesktopIcons> MakeWindowsDesktopIcons() { return std::make_shared<WindowsDesktopIcons>(); }

}  // namespace calventa::platform
