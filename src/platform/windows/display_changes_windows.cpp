/*
 * Calls a function whenever the display layout or the work area changes. The starting thread waits
 * on a promise until the new thread has made its window or failed to, so success is known before
 * the watcher is handed out. The window procedure reaches the function through a pointer in the
 * window's user data, which points into the watcher object. Destruction therefore closes the
 * window and joins the thread before that member goes away.
 */
#include "platform/windows/display_changes_windows.h"

#include <windows.h>

#include <future>
#include <thread>

#include "common/debug_log.h"

namespace calventa::platform {

namespace {

LRESULT CALLBACK watcherProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until start() stores the pointer, so messages sent while the window is being created find
  // no function to call.
  auto* fn = reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_DISPLAYCHANGE:
      if (fn) (*fn)();
      return 0;
    case WM_SETTINGCHANGE:
      if (fn && wp == SPI_SETWORKAREA) (*fn)();
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

class Watcher final : public DisplayChangeWatcher {
 public:
  explicit Watcher(std::function<void()> fn) : fn_(std::move(fn)) {}
  ~Watcher() override {
    // After a failed start() the thread is already joined. The destructor must not run on the
    // watcher's thread, which cannot join itself.
    if (!thread_.joinable()) return;
    // Only the thread that made a window may destroy it, so the request is posted to its queue.
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    thread_.join();
  }

  bool start() {
    std::promise<HWND> made;
    auto result = made.get_future();
    thread_ = std::thread([this, &made] {
      HINSTANCE module = GetModuleHandleW(nullptr);
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = watcherProc;
      wc.hInstance = module;
      wc.lpszClassName = kDisplayWatcherClass;
      RegisterClassExW(&wc);  // already there from an earlier watcher: fine
      HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kDisplayWatcherClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, module, nullptr);
      if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&fn_));
      made.set_value(hwnd);
      if (!hwnd) return;
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    hwnd_ = result.get();
    if (!hwnd_) {
      thread_.join();
      debugPrintf("display watcher: CreateWindowExW failed: %lu", GetLastError());
    }
    return hwnd_ != nullptr;
  }

 private:
  std::function<void()> fn_;
  std::thread thread_;
  HWND hwnd_ = nullptr;
};

}  // namespace

std::unique_ptr<DisplayChangeWatcher> WatchDisplayChanges(std::function<void()> fn) {
  auto watcher = std::make_unique<Watcher>(std::move(fn));
  if (!watcher->start()) return nullptr;
  return watcher;
}

}  // namespace calventa::platform
