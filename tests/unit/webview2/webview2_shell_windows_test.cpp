// The WebView2 shell under Wine. Wine has no WebView2 runtime: without one
// the shell must say so and end; with the fake runtime the tests build
// (tests/fakes/webview2), the SDK's own loader starts it and the whole host
// flow runs: page files from the executable, bridge, calls, events,
// navigation refused and handed to the browser, the controller let go.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/windows/webview2_runtime.h"
#include "platform/windows/webview2_shell.h"
#include "platform/windows/wide.h"

namespace calventa::platform {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nlohmann::ordered_json;

class PageClient : public ShellClient {
 public:
  void startup(WindowShell& shell) override {
    shell_ = &shell;
    started = true;
  }
  void domReady(WindowShell& shell) override {
    ready = true;
    shell.emitEvent("calventa:state", ordered_json{{"viewMode", "orb"}});
    // Window operations from a thread other than the window's.
    shell.setSize(400, 300);
    shell.setPosition(10, 20);
    shell.setAlwaysOnTop(true);
    shell.show();
  }
  bool beforeClose(WindowShell&) override { return false; }
  void shutdown(WindowShell&) override { ended = true; }
  bool hasMethod(const std::string& m) const override { return m == "echo"; }
  std::vector<std::string> methodNames() const override { return {"echo"}; }
  Result<ordered_json> callMethod(const std::string& method, const ordered_json& args) override {
    std::lock_guard lock(mu);
    calls.push_back(method + " " + args.dump());
    return args.at(0);
  }
  void quitRequested() override {}
  std::string instanceMessage(const std::string&) override { return ""; }

  WindowShell* shell() const { return shell_; }
  std::atomic<bool> started{false}, ready{false}, ended{false};
  std::mutex mu;
  std::vector<std::string> calls;

 private:
  std::atomic<WindowShell*> shell_{nullptr};
};

std::wstring programFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L"\\/"));
}

// Points the loader at a runtime folder for one test; nothing when empty.
class RuntimeFolder {
 public:
  explicit RuntimeFolder(const std::wstring& folder) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.empty() ? nullptr : folder.c_str());
  }
  ~RuntimeFolder() { SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr); }
};

ShellLaunchOptions launchOptions() {
  ShellLaunchOptions options;
  options.title = "Calventa test";
  options.windowClass = "CalventaShellTest";
  options.width = 320;
  options.height = 240;
  return options;
}

TEST(WebView2Shell, WithoutARuntimeTellsTheUserWhatIsMissingAndEnds) {
  RuntimeFolder none(L"");
  PageClient client;
  std::vector<std::string> told;
  WebView2ShellOptions shellOptions;
  shellOptions.tellUser = [&](const std::string& text) { told.push_back(text); };
  auto start = std::chrono::steady_clock::now();
  Status status = MakeWebView2Shell(shellOptions)->run(launchOptions(), client);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("no runtime: the shell ended after %.2f s\n", seconds);
  EXPECT_FALSE(status.ok());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_THAT(told[0], HasSubstr("Microsoft Edge WebView2 Runtime"));
  EXPECT_THAT(told[0], HasSubstr("https://developer.microsoft.com/microsoft-edge/webview2/"));
  EXPECT_FALSE(client.started.load());
  EXPECT_FALSE(client.ended.load());
}

// The fake's log, read through the function it exports.
std::string fakeLog(HMODULE fake) {
  using LogFn = int (*)(char*, int);
  auto read = reinterpret_cast<LogFn>(reinterpret_cast<void*>(GetProcAddress(fake, "FakeWebView2Log")));
  if (!read) return "";
  std::string text(static_cast<size_t>(read(nullptr, 0)) + 1, '\0');
  text.resize(static_cast<size_t>(read(text.data(), static_cast<int>(text.size()))));
  return text;
}

TEST(WebView2Shell, HostsThePageOverTheFakeRuntime) {
  std::wstring folder = programFolder() + L"\\fake-webview2";
  // Held here as well, so its log outlives the loader's hold on it.
  HMODULE fake = LoadLibraryW((folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str());
  ASSERT_NE(fake, nullptr) << "the fake runtime was not built beside the test";
  RuntimeFolder runtime(folder);
  PageClient client;
  std::mutex openedMu;
  std::vector<std::string> opened;
  WebView2ShellOptions shellOptions;
  shellOptions.openExternally = [&](const std::wstring& uri) {
    std::lock_guard lock(openedMu);
    opened.push_back(win::narrow(uri));
  };
  shellOptions.tellUser = [](const std::string& text) { ADD_FAILURE() << "told the user: " << text; };

  // Quits once the page has played its part and both answers are back.
  std::atomic<bool> done{false}, placed{false};
  std::thread watcher([&] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      std::string log = fakeLog(fake);
      WindowShell* shell = client.shell();
      auto bounds = shell ? shell->bounds() : Result<Rect>(Error("no shell yet"));
      if (log.find("page played") != std::string::npos && log.find("\"reply\":3") != std::string::npos &&
          log.find("calventa:state") != std::string::npos && bounds && *bounds == Rect{10, 20, 410, 320} &&
          shell->mapped()) {
        placed = true;
        client.shell()->quit();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (client.shell()) client.shell()->quit();
  });
  Status status = MakeWebView2Shell(shellOptions)->run(launchOptions(), client);
  done = true;
  watcher.join();
  ASSERT_TRUE(status.ok()) << status.message();
  std::string log = fakeLog(fake);
  std::printf("%s", log.c_str());

  EXPECT_THAT(log, HasSubstr("Calventa\\WebView2"));  // the user data folder
  EXPECT_THAT(log, HasSubstr("default background alpha 0"));
  EXPECT_THAT(log, HasSubstr("script added before the page: bridge yes, port yes, method echo yes"));
  EXPECT_LT(log.find("script added before the page"), log.find("navigate https://"));  // before any page script
  EXPECT_THAT(log, HasSubstr("resource filter https://app.calventa.invalid/*"));
  EXPECT_THAT(log, HasSubstr("navigation allowed https://app.calventa.invalid/index.html"));
  // The page from the executable's resources, with the Linux scheme's routes and refusals.
  EXPECT_THAT(log, HasSubstr("resource index.html status 200"));
  EXPECT_THAT(log, Not(HasSubstr("resource index.html status 200 bytes 0 ")));
  EXPECT_THAT(log, HasSubstr("headers [Content-Type: text/html\nContent-Security-Policy: default-src 'self';"));
  EXPECT_THAT(log, HasSubstr("start [<!doctype html>"));
  EXPECT_THAT(log, HasSubstr("resource assets/app.js status 200"));
  EXPECT_THAT(log, HasSubstr("headers [Content-Type: text/javascript"));
  EXPECT_THAT(log, HasSubstr("resource assets/app.css?v=1 status 200"));
  EXPECT_THAT(log, HasSubstr("resource icons/0123456789abcdef.png status 404 bytes 0"));
  EXPECT_THAT(log, HasSubstr("resource assets/../../secret.txt status 404 bytes 0"));
  EXPECT_THAT(log, HasSubstr("resource nothing-here.txt status 404 bytes 0"));
  // A call of the page reaches the bound method and its reply returns; a
  // post from another origin reaches nothing; an unknown method is refused.
  {
    std::lock_guard lock(client.mu);
    EXPECT_EQ(client.calls, std::vector<std::string>{"echo [\"hello\"]"});
  }
  EXPECT_THAT(log, HasSubstr(R"(posted to the page: {"reply":1,"text":"{\"ok\":true,\"result\":\"hello\"}"})"));
  EXPECT_THAT(log, Not(HasSubstr("\"reply\":2")));
  EXPECT_THAT(log, HasSubstr(R"({"reply":3,"text":"{\"ok\":false,\"error\":\"unknown method \\\"missing\\\"\"}"})"));
  // The state event reached the page.
  EXPECT_THAT(log, HasSubstr(R"(script run: window.__calventaHostEmit("calventa:state", {"viewMode":"orb"});)"));
  // Away from the page's origin: cancelled; web addresses go to the browser, nothing else does.
  EXPECT_THAT(log, HasSubstr("navigation cancelled https://example.com/elsewhere"));
  EXPECT_THAT(log, HasSubstr("navigation cancelled file:///C:/Windows/notepad.exe"));
  EXPECT_THAT(log, HasSubstr("new window handled https://example.org/popup"));
  EXPECT_THAT(log, HasSubstr("new window handled ms-settings:display"));
  {
    std::lock_guard lock(openedMu);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/elsewhere", "https://example.org/popup"}));
  }
  // Closing the window closed and let go of the controller and its view.
  EXPECT_THAT(log, HasSubstr("controller closed; parent window still there: yes"));
  EXPECT_THAT(log, HasSubstr("controller released"));
  EXPECT_THAT(log, HasSubstr("web view released"));
  EXPECT_TRUE(client.ready.load());
  EXPECT_TRUE(placed.load()) << "the window was not sized, placed and shown at {10, 20, 410, 320}";
  EXPECT_TRUE(client.ended.load());
  FreeLibrary(fake);
}

TEST(WebView2Shell, EndOfSessionRunsTheShutDownHookBeforeItReturns) {
  std::wstring folder = programFolder() + L"\\fake-webview2";
  RuntimeFolder runtime(folder);
  PageClient client;
  WebView2ShellOptions shellOptions;
  shellOptions.openExternally = [](const std::wstring&) {};
  shellOptions.tellUser = [](const std::string& text) { ADD_FAILURE() << "told the user: " << text; };
  std::atomic<bool> endedWhenAnswered{false}, sent{false};
  std::thread session([&] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!client.ready && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    HWND window = FindWindowW(L"CalventaShellTest", nullptr);
    if (window) {
      // Windows ends the process as soon as the window has answered.
      SendMessageW(window, WM_ENDSESSION, TRUE, 0);
      sent = true;
      endedWhenAnswered = client.ended.load();
    } else if (client.shell()) {
      client.shell()->quit();
    }
  });
  Status status = MakeWebView2Shell(shellOptions)->run(launchOptions(), client);
  session.join();
  EXPECT_TRUE(status.ok()) << status.message();
  ASSERT_TRUE(sent.load()) << "the shell's window was not found";
  EXPECT_TRUE(endedWhenAnswered.load());
}

TEST(WebView2Runtime, BrowserArgumentsAreSetOnlyWhenBlank) {
  struct Case {
    const char* current;
    bool replaced;
  } cases[] = {{nullptr, true}, {"", true}, {"   ", true}, {" \t ", true},
               {"--user-flag", false}, {"  --lang=zh-CN ", false}};
  for (const auto& c : cases) {
    auto value = BrowserArgumentsToSet(c.current);
    EXPECT_EQ(value.has_value(), c.replaced) << (c.current ? c.current : "(unset)");
    if (value) {
      EXPECT_EQ(*value, kDefaultBrowserArguments);
    }
  }
  EXPECT_STREQ(kDefaultBrowserArguments,
               "--js-flags=\"--max-old-space-size=96\" --enable-low-end-device-mode --renderer-process-limit=1 "
               "--disable-features=Translate,MediaRouter,OptimizationHints --disable-extensions --no-pings "
               "--disable-logging");

  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"  ");
  ApplyDefaultBrowserArguments();
  wchar_t buf[1024];
  DWORD n = GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", buf, 1024);
  EXPECT_EQ(win::narrow(std::wstring_view(buf, n)), kDefaultBrowserArguments);
  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"--lang=zh-CN \u00e9");
  ApplyDefaultBrowserArguments();
  n = GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", buf, 1024);
  EXPECT_EQ(std::wstring(buf, n), L"--lang=zh-CN \u00e9");
  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", nullptr);
}

TEST(WebView2Runtime, OnlyWebAddressesOpenExternally) {
  struct Case {
    const char* uri;
    bool opens;
  } cases[] = {{"https://example.com/", true}, {"HTTP://example.com", true}, {"http://x", true},
               {"file:///C:/Windows/notepad.exe", false}, {"ms-settings:display", false},
               {"javascript:alert(1)", false}, {"C:\\Windows\\notepad.exe", false}, {"", false},
               {"https:", false}, {"\\\\server\\share\\x.exe", false}};
  for (const auto& c : cases) EXPECT_EQ(OpensExternally(c.uri), c.opens) << c.uri;
}

TEST(WebView2Runtime, LoaderFailuresThatMeanNoRuntime) {
  EXPECT_TRUE(MeansRuntimeMissing(static_cast<HRESULT>(0x80070002)));  // what the loader reports here
  EXPECT_TRUE(MeansRuntimeMissing(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)));
  EXPECT_FALSE(MeansRuntimeMissing(E_ACCESSDENIED));
  EXPECT_FALSE(MeansRuntimeMissing(E_OUTOFMEMORY));
  EXPECT_EQ(StartFailureMessage(static_cast<HRESULT>(0x80070002), "x"), MissingRuntimeMessage());
  EXPECT_EQ(StartFailureMessage(E_ACCESSDENIED, "create the WebView2 controller"),
            "Calventa cannot show its window: create the WebView2 controller failed (0x80070005).");
}

}  // namespace
}  // namespace calventa::platform
