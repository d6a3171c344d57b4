/*
 * Finds the process's own visible top-level window and moves, shapes, styles and measures it
 * through Win32 calls. The methods that act on the window first ask ownWindow for a handle, which
 * is cached under a mutex and checked again on each request, and return its error when there is
 * none. Monitor and cursor queries need no window. Sizes arrive as 64-bit values and are pinned to
 * the 32-bit range before they reach the system. Display-change watching has its own mutex, apart
 * from the window lookup. DPI awareness is a separate process-wide step, to be taken before any
 * window exists.
 */
#include "platform/windows/window_placement_windows.h"

#include <windows.h>

#include <climits>
#include <mutex>

#include "common/debug_log.h"
#include "platform/windows/display_changes_windows.h"
#include "platform/windows/program_icon.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

constexpr const char* kNoWindow = "visible window for current process not found";

// Reads the thread's last error, so it must run straight after the failing call, before another
// Win32 call can overwrite it.
Error lastError(const char* what) { return Error(std::string(what) + " failed: " + win::errorText(GetLastError())); }

// The process check matters for a cached handle as well: Windows can reuse the value of a
// destroyed window for one that belongs to another program. Windows of zero width or height are
// passed over.
bool usable(HWND hwnd) {
  DWORD pid = 0;
  RECT r;
  return IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, &pid) && pid == GetCurrentProcessId() &&
         IsWindowVisible(hwnd) && GetWindowRect(hwnd, &r) && r.left < r.right && r.top < r.bottom;
}

Rect fromRECT(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// Pins instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would turn it
// negative.
LONG clamp32(int64_t v) { return static_cast<LONG>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v); }

class WindowsWindowPlacement final : public WindowPlacement {
 public:
  Result<double> CurrentWindowScale() override {
    auto hwnd = ownWindow();
    if (!hwnd) return hwnd.error();
    UINT dpi = GetDpiForWindow(*hwnd);
    if (dpi == 0) return lastError("GetDpiForWindow");
    // 96 DPI is Windows' 100 % scale, so 144 DPI gives 1.5.
    return dpi / 96.0;
  }

  Result<Point> CursorPosition() override {
    POINT p;
    if (!GetCursorPos(&p)) return lastError("GetCursorPos");
    return Point{p.x, p.y};
  }

  Result<Rect> CurrentProcessWindowRect() override {
    auto hwnd = ownWindow();
    if (!hwnd) return hwnd.error();
    RECT r;
    if (!GetWindowRect(*hwnd, &r)) return lastError("GetWindowRect");
    return fromRECT(r);
  }

  Status RefreshCurrentWindow() override {
    auto hwnd = ownWindow();
    if (!hwnd) return hwnd.error();
    // RDW_UPDATENOW has the window and its children painted before the call returns, rather than
    // when the message queue gets round to it.
    if (!RedrawWindow(*hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW))
      return lastError("RedrawWindow");
    return Status::Ok();
  }

  Status ApplyCurrentWindowBounds(const Rect& r) override {
    auto hwnd = ownWindow();
    if (!hwnd) return hwnd.error();
    // Checked on the full 64-bit values, before clamping could hide what the caller passed; the
    // error text quotes them unchanged.
    if (r.width() <= 0 || r.height() <= 0) return Error("invalid bounds: " + rectText(r));
    // Moved and sized in one step without drawing, then painted once.
    if (!SetWindowPos(*hwnd, nullptr, clamp32(r.Left), clamp32(r.Top), clamp32(r.width()),
                      clamp32(r.height()), SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE))
      return lastError("SetWindowPos");
    // SWP_NOREDRAW suppressed all painting above, so without this the window would keep stale
    // content. The call looks the window up again, which works because ownWindow has already
    // released its lock.
    return RefreshCurrentWindow();
  }

  Status ApplyCurrentWindowRectRegion(int64_t width, int64_t height) override {
    auto hwnd = ownWindow();
    if (!hwnd) return hwnd.error();
    if (width <= 0 || height <= 0)
      return Error("invalid region size: " + std::to_string(width) + "x" + std::to_string(height));
    // Region coordinates count from the window's own top left corner, not from the screen's.
    HRGN rgn = CreateRectRgn(0, 0, clamp32(width), clamp32(height));
    if (!rgn) return lastError("CreateRectRgn");
    return setRegion(*hwnd, rgn, "SetWindowRgn(rect)");
  }

  Status ApplyCurrentWindowEllipseRegion(int64_t left, int64_t top, int64_t width,
                                         int64_t height) override {
    auto hwnd = ownWindow();
    if (!hwnd) return hwnd.error();
    if (width <= 0 || height <= 0)
      return Error("invalid ellipse size: left=" + std::to_string(left) + " top=" + std::to_string(top) +
                   " width=" + std::to_string(width) + " height=" + std::to_string(height));
    // The arguments are the edges of the bounding box, not a size: left 10 and width 100 span 10
    // to 110.
    HRGN rgn = CreateEllipticRgn(clamp32(left), clamp32(top), clamp32(left + width), clamp32(top + height));
    if (!rgn) return lastError("CreateEllipticRgn");
    return setRegion(*hwnd, rgn, "SetWindowRgn(ellipse)");
  }

  Result<Rect> WorkAreaForRect(const Rect& r) override {
    RECT in{clamp32(r.Left), clamp32(r.Top), clamp32(r.Right), clamp32(r.Bottom)};
    // An all-zero rectangle covers no area, so it is widened to one pixel at the origin, which
    // lies on the primary monitor. Other rectangles go through as they are, and one that touches
    // no monitor gets the nearest.
    if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) in = RECT{0, 0, 1, 1};
    HMONITOR monitor = MonitorFromRect(&in, MONITOR_DEFAULTTONEAREST);
    if (!monitor) return Error("MonitorFromRect returned 0");
    MONITORINFO info{};
    // GetMonitorInfoW uses the size to tell which structure it was given and fails when it is not
    // set.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return lastError("GetMonitorInfoW");
    // The work area leaves out the taskbar and other docked bars; MonitorRects returns the full
    // monitor instead.
    return fromRECT(info.rcWork);
  }

  Result<std::vector<Rect>> MonitorRects() override {
    std::vector<Rect> rects;
    if (!EnumDisplayMonitors(
            nullptr, nullptr,
            [](HMONITOR, HDC, LPRECT r, LPARAM out) -> BOOL {
              // The callback cannot capture, so the vector travels through the LPARAM. Coordinates
              // are those of the virtual screen and can be negative, for instance on a monitor
              // left of the primary one.
              reinterpret_cast<std::vector<Rect>*>(out)->push_back(fromRECT(*r));
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&rects)))
      return lastError("EnumDisplayMonitors");
    return rects;
  }

  void SetMonitorsChangedHandler(std::function<void()> fn) override {
    // The old watcher ends (its thread joined) before another starts.
    std::lock_guard lock(watcherMu_);
    // The wait for the old watcher happens under watcherMu_ alone, so window lookups under mu_ are
    // not held up by it. An empty fn just stops the watching.
    watcher_.reset();
    if (fn) watcher_ = WatchDisplayChanges(std::move(fn));
  }

  Status ConfigureAsToolWindow() override {
    auto hwnd = ownWindow();
    if (!hwnd) return hwnd.error();
    // A style of zero is legitimate: only a set last error tells a failure.
    SetLastError(0);
    LONG_PTR style = GetWindowLongPtrW(*hwnd, GWL_STYLE);
    if (style == 0 && GetLastError() != 0) return lastError("GetWindowLongPtrW(GWL_STYLE)");
    // Takes off the title bar, the sizing border and their buttons and makes the window a popup;
    // other style bits, such as visibility, stay as they were.
    LONG_PTR wanted = (style & ~static_cast<LONG_PTR>(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) |
                      static_cast<LONG_PTR>(WS_POPUP);
    // Writing only on a difference makes repeated calls cheap; below, it also spares the window a
    // hide and show.
    if (wanted != style) {
      SetLastError(0);
      if (SetWindowLongPtrW(*hwnd, GWL_STYLE, wanted) == 0 && GetLastError() != 0)
        return lastError("SetWindowLongPtrW(GWL_STYLE)");
    }
    SetLastError(0);
    LONG_PTR ex = GetWindowLongPtrW(*hwnd, GWL_EXSTYLE);
    if (ex == 0 && GetLastError() != 0) return lastError("GetWindowLongPtrW(GWL_EXSTYLE)");
    // A tool window has no taskbar button (unless WS_EX_APPWINDOW asks for one).
    LONG_PTR wantedEx = (ex & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW;
    if (wantedEx != ex) {
      // The taskbar drops the button of a visible window only when it is
      // shown again after the change.
      bool visible = IsWindowVisible(*hwnd);
      if (visible) ShowWindow(*hwnd, SW_HIDE);
      SetLastError(0);
      bool failed = SetWindowLongPtrW(*hwnd, GWL_EXSTYLE, wantedEx) == 0 && GetLastError() != 0;
      // The error text is built before ShowWindow, which may change the last error. The window is
      // shown again even after a failure, so it is not left hidden.
      Error error = failed ? lastError("SetWindowLongPtrW(GWL_EXSTYLE)") : Error();
      // SW_SHOWNA shows the window without activating it, so the keyboard focus is not taken from
      // another program.
      if (visible) ShowWindow(*hwnd, SW_SHOWNA);
      if (failed) return error;
    }
    // Above other windows, as on the other desktops; the frame change applies the styles.
    if (!SetWindowPos(*hwnd, HWND_TOPMOST, 0, 0, 0, 0,
                      SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED))
      return lastError("SetWindowPos");
    return Status::Ok();
  }

  Status ApplyWindowIcon() override {
    auto hwnd = ownWindow();
    if (!hwnd) return hwnd.error();
    // The program's icon at both sizes; shared icons, so nothing to destroy.
    HICON smallIcon = LoadProgramIcon(16);
    if (!smallIcon) return Error("LoadImageW failed: the program carries no icon");
    // Both icons are loaded before either is set, so a failure leaves the window's present icons
    // untouched.
    HICON bigIcon = LoadProgramIcon(32);
    if (!bigIcon) return lastError("LoadImageW");
    SendMessageW(*hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    SendMessageW(*hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    return Status::Ok();
  }

 private:
  static std::string rectText(const Rect& r) {
    return "{Left:" + std::to_string(r.Left) + " Top:" + std::to_string(r.Top) +
           " Right:" + std::to_string(r.Right) + " Bottom:" + std::to_string(r.Bottom) + "}";
  }

  static Status setRegion(HWND hwnd, HRGN rgn, const char* what) {
    // On success the system owns the region; a failure leaves the old one.
    if (!SetWindowRgn(hwnd, rgn, TRUE)) {
      // The error is read before DeleteObject, which could replace it. The region is still ours
      // here and would leak if it were not deleted.
      Error e = lastError(what);
      DeleteObject(rgn);
      return e;
    }
    return Status::Ok();
  }

  // The cached handle while it is still ours, visible and not empty; else
  // the first such top-level window.
  Result<HWND> ownWindow() {
    std::lock_guard lock(mu_);
    if (hwnd_ && usable(hwnd_)) return hwnd_;
    hwnd_ = nullptr;
    // The result is ignored on purpose: EnumWindows also returns FALSE when the callback stops it
    // at a match, so hwnd_ alone tells whether a window was found.
    EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
          if (!usable(hwnd)) return TRUE;
          *reinterpret_cast<HWND*>(out) = hwnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&hwnd_));
    if (!hwnd_) return Error(kNoWindow);
    return hwnd_;
  }

  // Guards hwnd_ during the lookup only. The window may be gone by the time a caller uses the
  // returned handle, so the Win32 calls that follow need their own checks.
  std::mutex mu_;
  HWND hwnd_ = nullptr;
  std::mutex watcherMu_;
  std::unique_ptr<DisplayChangeWatcher> watcher_;
};

}  // namespace

std::shared_ptr<WindowPlacement> MakeWindowsWindowPlacement() {
  return std::make_shared<WindowsWindowPlacement>();
}

std::string EnableWindowsDpiAwareness() {
  if (SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return "per-monitor v2";
  // Saved at once, because the second attempt overwrites the last error and the warning quotes
  // both.
  DWORD v2 = GetLastError();
  if (SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return "per-monitor";
  DWORD v1 = GetLastError();
  // Refused (older systems, an awareness set already by a manifest, Wine):
  // the process runs with what it has and scales by the DPI it reads.
  std::string text = "DPI awareness not set (" + win::errorText(v2) + "; " + win::errorText(v1) + ")";
  debugPrintf("warning: %s", text.c_str());
  return text;
}

}  // namespace calventa::platform
