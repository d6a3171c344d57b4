// The web view inside the shell's window: the WebView2 environment,
// controller and view, the page served from the executable's resources on
// one origin, the bridge and its messages. UI thread only; what must wait
// for the web view comes back through ViewEvents, on the UI thread.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <string>

#include "common/restart_budget.h"
#include "host/page_host.h"
#include "platform/windows/com_util.h"

namespace calventa::platform {

// The page's one origin. Served by WebResourceRequested, never looked up:
// the .invalid name can reach no server even if a request slipped through.
extern const char* const kWebView2Origin;
// The bridge's port over chrome.webview: a post whose reply comes back as
// a web message carrying the post's number.
extern const char* const kWebView2PortExpression;

struct ViewEvents {
  std::function<void()> ready;             // may navigate now
  std::function<void(bool first)> loaded;  // a document of the page finished loading
  std::function<void(HRESULT hr, const std::string& what)> failed;  // no web view
  std::function<void(const std::wstring& uri)> openExternally;
  std::function<void(std::function<void()>)> post;  // to the UI thread
};

class WebView2View {
 public:
  WebView2View(host::PageHost& host, ViewEvents events);
  ~WebView2View();
  WebView2View(const WebView2View&) = delete;
  WebView2View& operator=(const WebView2View&) = delete;

  // Starts creating the web view in parent; the result comes through events.
  HRESULT start(HWND parent, const std::wstring& userDataFolder, const std::string& bridge,
                COREWEBVIEW2_COLOR background, double zoom);
  void navigate();
  void resize(const RECT& client);
  void setVisible(bool visible);
  void focus();
  void runScript(const std::string& script);
  void evaluate(host::EventScript event);
  // Closes the controller and lets go of every web view object.
  void close();
  bool loaded() const { return loaded_; }

 private:
  void created(ICoreWebView2Controller* controller);
  void addHandlers();
  void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  void message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void navigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
  void processFailed(ICoreWebView2ProcessFailedEventArgs* args);

  host::PageHost& host_;
  ViewEvents events_;
  HWND parent_ = nullptr;
  std::string bridge_;
  COREWEBVIEW2_COLOR background_{};
  double zoom_ = 1.0;
  RestartBudget reloads_{3, std::chrono::minutes(1)};
  win::Com<ICoreWebView2Environment> env_;
  win::Com<ICoreWebView2Controller> controller_;
  win::Com<ICoreWebView2> view_;
  bool loaded_ = false;
  bool everLoaded_ = false;
  bool closed_ = false;
};

}  // namespace calventa::platform
