// The Windows window shell: a Win32 top-level window with the page in a
// WebView2 web view. Only the window and its thread live here; the web view
// is WebView2View's, and every text to and from the page is the page host's.
#include "platform/windows/webview2_shell.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstdio>
#include <mutex>
#include <optional>

#include "common/debug_log.h"
#include "common/strings.h"
#include "common/thread_pool.h"
#include "host/page_host.h"
#include "platform/shell_log.h"
#include "platform/windows/page_resources_windows.h"
#include "platform/windows/shell_window_windows.h"
#include "platform/windows/ui_queue_windows.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/webview2_view.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

using nlohmann::ordered_json;

// Work on the window is posted through ui_ to the UI thread, while bounds(), mapped() and
// focused() answer at once from copies kept under a mutex or in atomics. The client's startup,
// domReady, pageReloaded and shutdown hooks run on the single hooks_ thread, so a slow one does
// not stall the message loop; beforeClose and focusChanged are called on the UI thread itself. A
// normal end passes through closeRequested, end, the shutdown hook and DestroyWindow, and
// WM_DESTROY then stops the loop in run().
class WebView2Shell final : public WindowShell {
 public:
  WebView2Shell(const ShellLaunchOptions& options, ShellClient& client, const WebView2ShellOptions& shellOptions)
      : options_(options),
        shellOptions_(shellOptions),
        client_(client),
        host_(client, host::HostOptions{"windows", kWebView2PortExpression, options.reportParts, 4}),
        hooks_(1) {
    // Filled in here so that later calls need no check for an empty function.
    if (!shellOptions_.openExternally) shellOptions_.openExternally = OpenInDefaultBrowser;
    if (!shellOptions_.tellUser) shellOptions_.tellUser = ShowStartFailure;
  }
  // run() makes the same two calls after its loop, but its early returns leave before them.
  ~WebView2Shell() override {
    hooks_.shutdown();
    host_.shutdown();
  }

  Status run();

  void show() override {
    onMain([this] {
      ShowWindow(hwnd_, SW_SHOW);
      SetForegroundWindow(hwnd_);
      view_->setVisible(true);
      view_->focus();  // keys go to the page at once
    });
  }
  void hide() override {
    onMain([this] { ShowWindow(hwnd_, SW_HIDE); });
  }
  void setSize(int width, int height) override {
    onMain([this, width, height] {
      // A size that is not positive is ignored, not clamped.
      if (width <= 0 || height <= 0) return;
      SetWindowPos(hwnd_, nullptr, 0, 0, px(width), px(height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }
  void setPosition(int x, int y) override {
    onMain([this, x, y] { SetWindowPos(hwnd_, nullptr, px(x), px(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); });
  }
  // Fails until updateBounds has stored a rectangle that is not empty.
  Result<Rect> bounds() override {
    std::lock_guard lock(boundsMu_);
    if (bounds_.empty()) return Error("window bounds unknown");
    return bounds_;
  }
  void centre() override {
    onMain([this] {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      RECT r{};
      if (!GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info) || !GetWindowRect(hwnd_, &r))
        return;
      // On a work area from 0 to 1920, a window 800 wide gets x = 0 + (1920 - 800) / 2 = 560.
      // Adding work.left and work.top matters on monitors that do not start at the origin.
      const RECT& work = info.rcWork;
      int w = r.right - r.left, h = r.bottom - r.top;
      SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - w) / 2,
                   work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }
  void setAlwaysOnTop(bool onTop) override {
    onMain([this, onTop] {
      SetWindowPos(hwnd_, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    });
  }
  bool mapped() override { return mapped_.load(); }
  bool focused() override { return focused_.load(); }
  void runScript(const std::string& script) override {
    onMain([this, script] { view_->runScript(script); });
  }
  void emitEvent(const std::string& name, const ordered_json& arg) override {
    // The script is made on the caller's thread, before queueing. It sits behind a shared_ptr
    // because std::function needs a copyable callable, and the task can still move the event out
    // since it runs once.
    auto event = std::make_shared<host::EventScript>(host_.eventScript(name, arg));
    onMain([this, event] { view_->evaluate(std::move(*event)); });
  }
  void emitEventWithPart(const std::string& name, const ordered_json& arg, const std::string& partKey,
                         std::shared_ptr<const ListPart> part) override {
    // Worked out on the UI thread, in order with the other pushes.
    onMain([this, name, arg, partKey, part] {
      // Checked before the script is made, because evaluate would drop it on a page that is not
      // loaded.
      if (view_->loaded()) view_->evaluate(host_.eventScriptWithPart(name, arg, partKey, part));
    });
  }
  void startWindowDrag() override {
    onMain([this] {
      // The mouse capture must be let go first, or the system's move loop would not get the mouse.
      // The message makes Windows treat the press as one on a title bar.
      ReleaseCapture();
      SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    });
  }
  void quit() override {
    onMain([this] { closeRequested(); });
  }
  void requestClose() override {
    onMain([this] { closeRequested(); });
  }
  void log(LogLevel level, const std::string& message) override {
    WriteShellLog(level, options_.logThreshold, message);
  }

 private:
  // Runs fn on the UI thread, in order with every other such call; dropped
  // once the window is gone.
  void onMain(std::function<void()> fn) { ui_.post(std::move(fn)); }

  int px(int logical) const { return DevicePixels(hwnd_, logical); }
  int logical(int pixels) const { return LogicalPixels(hwnd_, pixels); }

  void closeRequested() {
    if (ending_) return;
    // True from the client keeps the window open; a later request asks again.
    if (client_.beforeClose(*this)) return;
    end();
  }

  // The shut-down hook (when start-up ran), then the window goes.
  void end() {
    // Unlike ending_ in closeRequested, this also guards the paths that skip beforeClose, so the
    // shutdown hook and DestroyWindow are not queued twice.
    if (endPosted_) return;
    ending_ = endPosted_ = true;
    ShowWindow(hwnd_, SW_HIDE);
    hooks_.post([this] {
      if (started_) client_.shutdown(*this);
      // Back to the UI thread, since only the thread that created a window can destroy it.
      onMain([this] { DestroyWindow(hwnd_); });
    });
  }

  // Windows ends the process once WM_ENDSESSION returns: the shut-down hook
  // runs before that, within the few seconds Windows allows.
  void endOfSession() {
    if (endPosted_) return;
    ending_ = endPosted_ = true;
    // Shared with the hook, which may still be running when the wait below gives up after 4
    // seconds.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    hooks_.post([this, done] {
      if (started_) client_.shutdown(*this);
      done->set_value();
    });
    finished.wait_for(std::chrono::seconds(4));
    DestroyWindow(hwnd_);
  }

  // The web view could not be made: the user is told, and the shell ends.
  void failed(HRESULT hr, const std::string& what) {
    // The first failure is the one reported and returned from run(); later ones are ignored.
    if (failure_) return;
    std::string text = StartFailureMessage(hr, what);
    // Set before the user is told: a message box runs its own message loop, so a second failure
    // can arrive while it is open and must stop at the check above.
    failure_ = Error(strprintf("%s: 0x%08lx", what.c_str(), static_cast<unsigned long>(hr)));
    log(LogLevel::Error, text);
    shellOptions_.tellUser(text);
    end();
  }

  // Keeps the edges in logical units for bounds(), converted here on the UI thread so that readers
  // never touch the window.
  void updateBounds() {
    RECT r{};
    if (!GetWindowRect(hwnd_, &r)) return;
    std::lock_guard lock(boundsMu_);
    bounds_ = Rect{logical(r.left), logical(r.top), logical(r.right), logical(r.bottom)};
  }

  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The shell's pointer arrives with this message. hwnd_ is set now, not only after creation
    // returns, because px and updateBounds already use it for messages sent during creation.
    // Messages that come earlier find no pointer and get the default handling.
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      static_cast<WebView2Shell*>(create->lpCreateParams)->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<WebView2Shell*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->handle(hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
  }

  LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  ShellLaunchOptions options_;
  WebView2ShellOptions shellOptions_;
  ShellClient& client_;
  host::PageHost host_;
  ThreadPool hooks_;  // one thread: the hooks run in order
  // Made before the window, whose messages use it unchecked.
  std::unique_ptr<WebView2View> view_;
  HWND hwnd_ = nullptr;  // UI thread; other threads reach the window through ui_
  win::UiQueue ui_;
  std::mutex boundsMu_;
  Rect bounds_;
  bool ending_ = false;      // UI thread
  bool endPosted_ = false;   // UI thread
  bool started_ = false;  // the start-up hook ran (hooks thread, then read there)
  // Set on the UI thread by failed(), and returned by run() after the loop ends.
  std::optional<Error> failure_;
  std::atomic<bool> mapped_{false};
  std::atomic<bool> focused_{false};
};

LRESULT WebView2Shell::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case win::UiQueue::kMessage:
      ui_.runQueued();
      return 0;
    case WM_CLOSE:
      closeRequested();  // the controller decides; we end ourselves after the shut-down hook
      return 0;
    case WM_DESTROY:
      // The view goes first, then the queue, and only then is the loop told to quit.
      view_->close();  // releases the controller while its window still exists
      ui_.detach();
      PostQuitMessage(0);
      return 0;
    case WM_SIZE: {
      RECT client{};
      GetClientRect(hwnd, &client);
      view_->resize(client);
      updateBounds();
      return 0;
    }
    case WM_MOVE:
      updateBounds();
      return 0;
    case WM_SHOWWINDOW:
      // wp is nonzero when the window is being shown.
      mapped_.store(wp != 0);
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_ACTIVATE: {
      bool active = LOWORD(wp) != WA_INACTIVE;
      // The exchange returns the former state, so the client hears of changes only, not of
      // repeated activations.
      if (focused_.exchange(active) != active) client_.focusChanged(active);
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    case WM_SETFOCUS:
      // The keyboard focus is handed on to the web view, which has to receive the keys.
      view_->focus();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      // A limit counts only when both of its sides are positive; otherwise the system's own value
      // stays.
      if (options_.minWidth > 0 && options_.minHeight > 0)
        info->ptMinTrackSize = POINT{px(options_.minWidth), px(options_.minHeight)};
      if (options_.maxWidth > 0 && options_.maxHeight > 0)
        info->ptMaxTrackSize = POINT{px(options_.maxWidth), px(options_.maxHeight)};
      return 0;
    }
    case WM_DPICHANGED: {
      // Windows suggests this rectangle for the new scale; taking it keeps the window's logical
      // size.
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ENDSESSION:
      // A zero wp means the session is not ending after all.
      if (wp) endOfSession();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

// Runs the whole life of the window on the calling thread, which becomes the UI thread, and
// returns once the window is gone.
Status WebView2Shell::run() {
  ApplyDefaultBrowserArguments();
  // Checked before COM and the window exist, so this return has nothing to undo.
  std::string bridge = host_.bridgeScript(BridgeResource());
  if (bridge.empty()) return Error("start window shell: the page bridge is missing from the build");
  // The web view needs a single-threaded apartment with a message loop. S_FALSE (already
  // initialised) counts as success and must be balanced too, while a failure must not be.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  // The callbacks tie the start-up order together: once the bridge is registered, startup runs on
  // the hooks thread, and only after it returns is navigation posted to the UI thread. The page
  // therefore never loads before startup is done.
  view_ = std::make_unique<WebView2View>(host_, ViewEvents{
      [this] {
        hooks_.post([this] {
          client_.startup(*this);
          started_ = true;
          onMain([this] { view_->navigate(); });
        });
      },
      [this](bool first) {
        hooks_.post([this, first] {
          if (first)
            client_.domReady(*this);
          else
            client_.pageReloaded(*this);
        });
      },
      [this](HRESULT hr, const std::string& what) { failed(hr, what); },
      [this](const std::wstring& uri) { shellOptions_.openExternally(uri); },
      [this](std::function<void()> fn) { onMain(std::move(fn)); },
  });
  HWND hwnd = CreateShellWindow(options_, &WebView2Shell::windowProc, this);
  if (!hwnd) {
    if (SUCCEEDED(com)) CoUninitialize();
    return Error("start window shell: no window: " + win::errorText(GetLastError()));
  }
  hwnd_ = hwnd;
  ui_.attach(hwnd);
  if (!options_.startHidden) ShowWindow(hwnd, SW_SHOW);
  const Rgba& bg = options_.background;
  COREWEBVIEW2_COLOR background{static_cast<BYTE>(options_.transparent ? 0 : bg.a), static_cast<BYTE>(bg.r),
                                static_cast<BYTE>(bg.g), static_cast<BYTE>(bg.b)};
  // The result can be ignored because failures also arrive through the failed callback.
  view_->start(hwnd, WebViewDataFolder(), bridge, background, options_.zoom);

  MSG msg;
  // Ends on WM_QUIT (0) and on an error (-1).
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Hooks are stopped before the host and the view they use, and the view lets go of its COM
  // objects before CoUninitialize.
  hooks_.shutdown();
  host_.shutdown();
  view_.reset();
  if (SUCCEEDED(com)) CoUninitialize();
  if (failure_) return *failure_;
  return Status::Ok();
}

// Holds only the options; each run builds a fresh shell from a copy of them.
class WebView2ShellRunner final : public ShellRunner {
 public:
  explicit WebView2ShellRunner(WebView2ShellOptions options) : options_(std::move(options)) {}
  Status run(const ShellLaunchOptions& options, ShellClient& client) override {
    WebView2Shell shell(options, client, options_);
    return shell.run();
  }

 private:
  WebView2ShellOptions options_;
};

}  // namespace

std::shared_ptr<ShellRunner> MakeWebView2Shell(WebView2ShellOptions options) {
  return std::make_shared<WebView2ShellRunner>(std::move(options));
}

}  // namespace calventa::platform
