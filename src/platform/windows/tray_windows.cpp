/*
 * Shows an icon with a menu in the notification area and turns clicks and menu choices into events
 * on the caller's queue. Start launches a thread that builds the window, menu and icon, and waits
 * until that has worked or failed. The thread then pumps messages into the window procedure, which
 * finds its state through the window's user data. Stop posts WM_CLOSE; the window's destruction
 * posts the quit message that ends the loop, and Stop joins the thread. The queue is closed when
 * the thread finishes, also after a failed setup.
 */
#include "platform/windows/tray_windows.h"

#include <windows.h>
#include <shellapi.h>

#include <future>
#include <mutex>
#include <thread>

#include "common/debug_log.h"
#include "platform/tray_menu.h"
#include "platform/windows/program_icon.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

// What the window procedure works with, reached through GWLP_USERDATA.
struct TrayWindow {
  std::shared_ptr<TrayQueue> events;
  HMENU menu = nullptr;
  UINT taskbarCreated = 0;
  NOTIFYICONDATAW icon{};
};

// An event the queue does not accept is logged and lost; nothing retries it.
void offer(TrayWindow& tray, const char* type) {
  if (!tray.events->tryPush(TrayEvent{type})) debugPrintf("tray event %s dropped", type);
}

// The version has to be set again after each NIM_ADD. trayProc relies on version 4, which puts the
// event in the low word of lParam. If the second call fails the icon is already there, and run
// removes it during setup.
Status addIcon(TrayWindow& tray) {
  if (!Shell_NotifyIconW(NIM_ADD, &tray.icon))
    return Error("Shell_NotifyIconW(NIM_ADD) failed: " + win::errorText(GetLastError()));
  if (!Shell_NotifyIconW(NIM_SETVERSION, &tray.icon))
    return Error("Shell_NotifyIconW(NIM_SETVERSION) failed: " + win::errorText(GetLastError()));
  return Status::Ok();
}

void command(TrayWindow& tray, int id) {
  if (auto type = trayEventForCommand(id)) offer(tray, type->c_str());
}

void showMenu(HWND hwnd, TrayWindow& tray) {
  POINT p;
  if (!GetCursorPos(&p)) return;
  // Without the foreground the menu would not close when clicked elsewhere.
  SetForegroundWindow(hwnd);
  // TPM_RETURNCMD hands the chosen id back here, and TPM_NONOTIFY keeps the menu from also sending
  // notifications. The result is 0 when the menu is dismissed.
  int chosen = static_cast<int>(TrackPopupMenuEx(
      tray.menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | TPM_NONOTIFY | TPM_RETURNCMD, p.x, p.y, hwnd, nullptr));
  command(tray, chosen);
  // The usual companion of SetForegroundWindow for tray menus: without a message after it, the
  // next menu may vanish as soon as it opens.
  PostMessageW(hwnd, WM_NULL, 0, 0);
}

LRESULT CALLBACK trayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null while CreateWindowExW sends its first messages and again once cleanup has cleared it,
  // hence the checks below.
  auto* tray = reinterpret_cast<TrayWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Registered at run time, so it cannot be a case label. An unset id of 0 would match WM_NULL,
  // which showMenu posts.
  if (tray && tray->taskbarCreated && msg == tray->taskbarCreated) {
    // A new taskbar (the desktop shell restarted) knows no icons.
    Status s = addIcon(*tray);
    if (!s.ok()) debugPrintf("tray: %s", s.message().c_str());
    return 0;
  }
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // While the window still exists: an icon whose window is gone stays
      // in the notification area until the pointer passes over it.
      if (tray) Shell_NotifyIconW(NIM_DELETE, &tray->icon);
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      if (tray) command(*tray, LOWORD(wp));
      return 0;
    case kTrayCallbackMessage:
      if (!tray) return 0;
      switch (LOWORD(lp)) {
        case WM_CONTEXTMENU: showMenu(hwnd, *tray); break;
        case WM_LBUTTONUP:
        case NIN_SELECT:
        case NIN_KEYSELECT: offer(*tray, "open_main"); break;
        default: break;
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

// Both icons are shared ones, so cleanup does not destroy them.
HICON loadIcon() {
  // The program's icon, else the system's application icon.
  if (HICON icon = LoadProgramIcon(0)) return icon;
  return LoadIconW(nullptr, IDI_APPLICATION);
}

// A joinable thread_ means started. mu_ is held across the joins, so code on the tray thread must
// not call Start or Stop.
class WindowsTray final : public TrayIcon {
 public:
  ~WindowsTray() override { (void)Stop(); }

  Status Start(const std::string& tooltip, std::shared_ptr<TrayQueue> events) override {
    if (!events) return Error("tray: no event queue");
    std::lock_guard lock(mu_);
    if (thread_.joinable()) return Error("tray: already started");
    std::promise<Status> started;
    auto result = started.get_future();
    // The thread copies tooltip and events but only borrows started; run sets it once, on success
    // or failure, which ends the wait below.
    thread_ = std::thread([this, tooltip, events, &started] { run(tooltip, events, started); });
    Status status = result.get();
    // Joining leaves thread_ free for another Start; the queue passed to this one is already
    // closed.
    if (!status.ok()) thread_.join();
    return status;
  }

  Status Stop() override {
    std::lock_guard lock(mu_);
    if (!thread_.joinable()) return Status::Ok();
    // Posted, because only the thread that created a window can destroy it.
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    thread_.join();
    return Status::Ok();
  }

 private:
  void run(const std::string& tooltip, std::shared_ptr<TrayQueue> events, std::promise<Status>& started) {
    // Lives on this thread's stack while the window points at it, so cleanup must clear that
    // pointer before run returns.
    TrayWindow tray;
    tray.events = events;
    Status status = open(tooltip, tray);
    if (!status.ok()) {
      // Added but not switched to version 4: not left behind.
      if (tray.icon.hWnd) Shell_NotifyIconW(NIM_DELETE, &tray.icon);
      cleanup(tray);
      events->close();
      started.set_value(status);
      return;
    }
    started.set_value(Status::Ok());
    MSG msg;
    // Ends on WM_QUIT (0) and on an error (-1).
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // After a normal close WM_DESTROY has removed the icon and this call does nothing; it counts
    // when the loop ended on an error.
    Shell_NotifyIconW(NIM_DELETE, &tray.icon);
    cleanup(tray);
    events->close();
  }

  // May return halfway: run then cleans up what exists. icon.hWnd is filled in only after the menu
  // is complete, so run can tell from it whether an icon may have been added.
  Status open(const std::string& tooltip, TrayWindow& tray) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    if (!module) return Error("GetModuleHandleW failed: " + win::errorText(GetLastError()));
    HICON icon = loadIcon();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = trayProc;
    wc.hInstance = module;
    wc.hIcon = icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kTrayWindowClass;
    // The class is not unregistered on Stop, so a later Start in this process finds it there.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return Error("RegisterClassExW failed: " + win::errorText(GetLastError()));
    // A hidden top-level window, not a message-only one: only top-level
    // windows hear the TaskbarCreated broadcast.
    HWND hwnd = CreateWindowExW(0, kTrayWindowClass, kTrayWindowClass, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, module, nullptr);
    if (!hwnd) return Error("CreateWindowExW failed: " + win::errorText(GetLastError()));
    hwnd_ = hwnd;
    tray.menu = CreatePopupMenu();
    if (!tray.menu) return Error("CreatePopupMenu failed: " + win::errorText(GetLastError()));
    tray.taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    if (!tray.taskbarCreated) return Error("RegisterWindowMessageW failed: " + win::errorText(GetLastError()));
    // A command of 0 marks a separator.
    for (const auto& entry : kTrayMenu) {
      BOOL ok = entry.command ? AppendMenuW(tray.menu, MF_STRING, entry.command, win::wide(entry.label).c_str())
                              : AppendMenuW(tray.menu, MF_SEPARATOR, 0, nullptr);
      if (!ok) return Error("AppendMenuW failed: " + win::errorText(GetLastError()));
    }
    NOTIFYICONDATAW& nid = tray.icon;
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = kTrayIconId;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = kTrayCallbackMessage;
    nid.hIcon = icon;
    // szTip holds 128 characters, so at most 127 are copied; the zeroed structure supplies the
    // terminator.
    std::wstring tip = win::wide(tooltip).substr(0, std::size(nid.szTip) - 1);
    tip.copy(nid.szTip, tip.size());
    nid.uVersion = NOTIFYICON_VERSION_4;
    // Set before the icon is added, so its first callback already finds the state.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&tray));
    return addIcon(tray);
  }

  void cleanup(TrayWindow& tray) {
    if (hwnd_) {
      // Cleared first, so the WM_DESTROY sent by DestroyWindow no longer reaches tray. After a
      // normal close the window is already gone and IsWindow skips the call.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    if (tray.menu) DestroyMenu(tray.menu);
    tray.menu = nullptr;
  }

  std::mutex mu_;
  std::thread thread_;
  HWND hwnd_ = nullptr;  // written by the tray thread before Start returns
};

}  // namespace

std::shared_ptr<TrayIcon> MakeWindowsTray() { return std::make_shared<WindowsTray>(); }

}  // namespace calventa::platform
