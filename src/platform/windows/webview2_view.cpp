/*
 * Hosts the page in a WebView2 control and carries traffic between it and the page host. Creation
 * is a chain of callbacks: environment, controller, bridge script, then the ready event, after
 * which the owner calls navigate(). From then on page requests are answered by serve(), page calls
 * go through message() and return as posted replies, and events go out through evaluate(), which
 * reports delivery to the host. loaded_ gates scripts to a finished page, and closed_ turns late
 * callbacks into no-ops once close() has run.
 */
#include "platform/windows/webview2_view.h"

#include <shlwapi.h>

#include "common/debug_log.h"
#include "common/strings.h"
#include "host/navigation_policy.h"
#include "platform/windows/page_resources_windows.h"
#include "platform/windows/webview2_handlers.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

using win::Com;
using win::TaskString;

const char* const kWebView2Origin = "https://app.calventa.invalid/";
// The page's half of the exchange with message(): each call posts an id and text and keeps its
// promise in a map until a message with the same number in reply resolves and removes it. Messages
// without a known number are ignored.
const char* const kWebView2PortExpression =
    "(() => { const wv = window.chrome.webview; const waiting = new Map(); let next = 1;"
    " wv.addEventListener('message', (e) => { const m = e.data;"
    "  if (!m || typeof m.reply !== 'number' || !waiting.has(m.reply)) return;"
    "  const resolve = waiting.get(m.reply); waiting.delete(m.reply); resolve(String(m.text)); });"
    " return { postMessage(text) { const id = next++;"
    "  return new Promise((resolve) => { waiting.set(id, resolve); wv.postMessage({ id, text }); }); } }; })()";

namespace {

std::string hex(HRESULT hr) { return strprintf("0x%08lx", static_cast<unsigned long>(hr)); }

// The path of an address on the page's origin, without query or fragment.
std::string pathOf(const std::string& uri) {
  std::string path = uri.substr(std::string(kWebView2Origin).size() - 1);
  size_t cut = path.find_first_of("?#");
  if (cut != std::string::npos) path.erase(cut);
  return path;
}

}  // namespace

WebView2View::WebView2View(host::PageHost& host, ViewEvents events) : host_(host), events_(std::move(events)) {}

WebView2View::~WebView2View() { close(); }

// S_OK means only that creation has begun; the outcome comes later through the events. The
// arguments are stored first because the callbacks read them.
HRESULT WebView2View::start(HWND parent, const std::wstring& userDataFolder, const std::string& bridge,
                            COREWEBVIEW2_COLOR background, double zoom) {
  parent_ = parent;
  zoom_ = zoom;
  bridge_ = bridge;
  background_ = background;
  auto create = LoadWebView2Loader();
  if (!create) {
    // This code is one that MeansRuntimeMissing accepts, so the user gets the message about
    // installing the runtime.
    events_.failed(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), create.message());
    return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  }
  auto done = EnvironmentDone::make([this](HRESULT hr, ICoreWebView2Environment* env) -> HRESULT {
    if (closed_) return S_OK;
    if (FAILED(hr) || !env) {
      // Success with a null pointer has no error code of its own, so E_FAIL stands in.
      events_.failed(FAILED(hr) ? hr : E_FAIL, "create the WebView2 environment");
      return S_OK;
    }
    // The pointer is only lent for the length of the callback, so the view takes a reference of
    // its own.
    env_ = Com<ICoreWebView2Environment>::share(env);
    auto made = ControllerDone::make([this](HRESULT hr2, ICoreWebView2Controller* controller) -> HRESULT {
      if (closed_) {
        // close() ran before this controller existed and could not close it.
        if (controller) controller->Close();
        return S_OK;
      }
      if (FAILED(hr2) || !controller) {
        events_.failed(FAILED(hr2) ? hr2 : E_FAIL, "create the WebView2 controller");
        return S_OK;
      }
      created(controller);
      return S_OK;
    });
    HRESULT started = env->CreateCoreWebView2Controller(parent_, made.get());
    if (FAILED(started)) events_.failed(started, "create the WebView2 controller");
    return S_OK;
  });
  HRESULT hr = (*create)(nullptr, userDataFolder.empty() ? nullptr : userDataFolder.c_str(), nullptr, done.get());
  if (FAILED(hr)) events_.failed(hr, "create the WebView2 environment");
  return hr;
}

// Sets the view up before anything is loaded: look, settings, size and handlers come first, then
// the bridge, whose completion raises ready.
void WebView2View::created(ICoreWebView2Controller* controller) {
  controller_ = Com<ICoreWebView2Controller>::share(controller);
  controller_->get_CoreWebView2(view_.put());
  if (!view_) return events_.failed(E_NOINTERFACE, "the WebView2 controller has no web view");
  // An interface that a runtime may lack; without it the default background stays.
  if (auto c2 = controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2))
    c2->put_DefaultBackgroundColor(background_);
  // Zero or a negative zoom means none was asked for.
  if (zoom_ > 0 && zoom_ != 1.0) controller_->put_ZoomFactor(zoom_);
  Com<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    // No reload, print or find bar of the browser's own: the page is the application.
    if (auto s3 = settings.as<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3))
      s3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  }
  RECT client{};
  // Sizes that came in before the controller existed were dropped by resize(), so the current one
  // is read here.
  GetClientRect(parent_, &client);
  resize(client);
  addHandlers();
  // The page may load only once the bridge is sure to run before its scripts.
  auto added = ScriptAdded::make([this](HRESULT hr, LPCWSTR) -> HRESULT {
    if (closed_) return S_OK;
    if (FAILED(hr)) {
      events_.failed(hr, "add the page bridge");
      return S_OK;
    }
    events_.ready();
    return S_OK;
  });
  HRESULT hr = view_->AddScriptToExecuteOnDocumentCreated(win::wide(bridge_).c_str(), added.get());
  if (FAILED(hr)) events_.failed(hr, "add the page bridge");
}

void WebView2View::addHandlers() {
  // Overwritten by each registration and not kept, as no handler is removed one by one.
  EventRegistrationToken token{};
  std::wstring filter = win::wide(std::string(kWebView2Origin) + "*");
  view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  view_->add_WebResourceRequested(
      ResourceRequested::make([this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        serve(args);
        return S_OK;
      }).get(),
      &token);
  view_->add_WebMessageReceived(
      MessageReceived::make([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        message(args);
        return S_OK;
      }).get(),
      &token);
  view_->add_NavigationStarting(
      NavigationStarting::make([this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        navigationStarting(args);
        return S_OK;
      }).get(),
      &token);
  view_->add_NavigationCompleted(
      NavigationCompleted::make([this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        BOOL ok = FALSE;
        args->get_IsSuccess(&ok);
        // A failed navigation leaves loaded_ false, so scripts stay held back.
        if (!ok || closed_) return S_OK;
        loaded_ = true;
        // True once in the life of the view; later loads count as reloads.
        bool first = !everLoaded_;
        everLoaded_ = true;
        events_.loaded(first);
        return S_OK;
      }).get(),
      &token);
  view_->add_NewWindowRequested(
      NewWindowRequested::make([this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        // No second window of ours: a web address goes to the default browser.
        args->put_Handled(TRUE);
        TaskString uri;
        args->get_Uri(uri.put());
        std::string target = win::narrow(uri.get());
        debugPrintf("new window refused: %s", target.c_str());
        if (OpensExternally(target)) events_.openExternally(uri.get());
        return S_OK;
      }).get(),
      &token);
  view_->add_ProcessFailed(ProcessFailed::make([this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                             processFailed(args);
                             return S_OK;
                           }).get(),
                           &token);
}

// Answers one page request from the host's route, with either a body the host made or a resource
// built into the program.
void WebView2View::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  Com<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  TaskString rawUri;
  request->get_Uri(rawUri.put());
  std::string uri = win::narrow(rawUri.get());
  if (!startsWith(uri, kWebView2Origin)) return;  // not ours: the filter let it through
  host::PageResponse route = host_.route(pathOf(uri));
  std::string_view bytes;
  // A body from the host may be empty and still be a 200. An empty resource, by contrast, means
  // there is none, and becomes a 404 below.
  if (route.body)
    bytes = *route.body;
  else if (route.status == 200)
    bytes = PageResource(route.resourcePath);
  if (route.status == 200 && bytes.empty() && !route.body) {
    route.status = 404;
    route.reason = "not in the build: " + route.resourcePath;
  }
  if (route.status != 200) {
    debugPrintf("page request refused: %s", route.reason.empty() ? uri.c_str() : route.reason.c_str());
    route.contentType = "text/plain";
    // These belonged to the answer that is now replaced by an empty text body.
    route.headers.clear();
    bytes = {};
  }
  std::string headers = "Content-Type: " + route.contentType;
  // Header lines are joined by a newline in front of each further one, so none trails at the end.
  for (const auto& [name, value] : route.headers) headers += "\n" + name + ": " + value;
  // The stream gets its own copy of the bytes, so route may go out of scope. It is returned with a
  // reference already held, hence adopt.
  Com<IStream> stream = Com<IStream>::adopt(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  Com<ICoreWebView2WebResourceResponse> response;
  HRESULT hr = env_->CreateWebResourceResponse(stream.get(), route.status, route.status == 200 ? L"OK" : L"Not Found",
                                               win::wide(headers).c_str(), response.put());
  if (SUCCEEDED(hr) && response) args->put_Response(response.get());
}

void WebView2View::message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // Only the page's own documents speak to the controller.
  TaskString source;
  args->get_Source(source.put());
  if (!startsWith(win::narrow(source.get()), kWebView2Origin)) {
    debugPrintf("page message refused from %s", win::narrow(source.get()).c_str());
    return;
  }
  TaskString json;
  if (FAILED(args->get_WebMessageAsJson(json.put()))) return;
  // With exceptions turned off, bad JSON comes back as a discarded value. The checks run in this
  // order because indexing a value that is not an object would throw.
  auto post = nlohmann::json::parse(win::narrow(json.get()), nullptr, false);
  if (post.is_discarded() || !post.is_object() || !post.contains("id") || !post["id"].is_number_integer()) {
    debugPrintf("page message refused: not a call of the bridge");
    return;
  }
  long long id = post["id"].get<long long>();
  // A missing or non-string text is passed on as an empty one; the host still gets the call.
  std::string text = post.contains("text") && post["text"].is_string() ? post["text"].get<std::string>() : "";
  // A reply may come from a worker; it reaches the view on the UI thread, if
  // the view is still there.
  host_.receive(text, [this, id](std::string reply) {
    // The id travels with the reply so that the page can find the waiting promise, even when
    // replies finish out of order.
    events_.post([this, id, reply = std::move(reply)] {
      if (!view_ || closed_) return;
      nlohmann::ordered_json out;
      out["reply"] = id;
      out["text"] = reply;
      view_->PostWebMessageAsJson(win::wide(host::JsonForScript(out)).c_str());
    });
  });
}

// Decides on each navigation before it happens. An allowed one marks the old page as gone, for the
// scripts here and for the host; any other is cancelled, and a web address is opened outside
// instead.
void WebView2View::navigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  TaskString rawUri;
  args->get_Uri(rawUri.put());
  std::string uri = win::narrow(rawUri.get());
  if (host::NavigationAllowed(host::NavigationKind::SameView, uri, kWebView2Origin)) {
    // Until the navigation completes, runScript and evaluate drop what they are given.
    loaded_ = false;
    host_.pageLoading();
    return;
  }
  args->put_Cancel(TRUE);
  debugPrintf("navigation refused: %s", uri.c_str());
  if (OpensExternally(uri)) events_.openExternally(rawUri.get());
}

void WebView2View::processFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  args->get_ProcessFailedKind(&kind);
  debugPrintf("web view process failed (kind %d)", static_cast<int>(kind));
  // Without the browser process there is nothing left to reload, so this ends the shell.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    events_.failed(E_ABORT, "the WebView2 browser process");
    return;
  }
  // A renderer that dies again and again is not reloaded forever.
  if (view_ && reloads_.allowRestart(std::chrono::steady_clock::now())) view_->Reload();
}

void WebView2View::navigate() {
  // Called once start-up is done; it does nothing if the view has been closed by then.
  if (view_) view_->Navigate(win::wide(std::string(kWebView2Origin) + "index.html").c_str());
}

void WebView2View::resize(const RECT& client) {
  // Does nothing before the controller is made or after close(), as do setVisible and focus.
  if (controller_) controller_->put_Bounds(client);
}

void WebView2View::setVisible(bool visible) {
  if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
}

void WebView2View::focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebView2View::runScript(const std::string& script) {
  if (view_ && loaded_) view_->ExecuteScript(win::wide(script).c_str(), nullptr);
}

// Runs an event's script and tells the host how it went. Without a loaded page the event is
// dropped, with no report to the host.
void WebView2View::evaluate(host::EventScript event) {
  if (!view_ || !loaded_) return;
  std::wstring text = win::wide(event.text);
  // The text has been converted and is not needed again, so pending does not hold a second copy
  // while the script runs.
  event.text.clear();
  auto pending = std::make_shared<host::EventScript>(std::move(event));
  auto ran = ScriptRan::make([this, pending](HRESULT hr, LPCWSTR result) -> HRESULT {
    if (closed_) return S_OK;
    // The emitter answers with its listener count; anything else (null)
    // means the script threw before its end.
    std::string value = result ? win::narrow(result) : "";
    char* end = nullptr;
    long listeners = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
    // The whole result must be a number: "3" leaves end at the terminator and gives 3 listeners,
    // while "null" stops at its first letter and counts as failed. An empty result leaves end null
    // and fails too.
    if (SUCCEEDED(hr) && end && *end == '\0') {
      host_.delivered(*pending, static_cast<int>(listeners));
      return S_OK;
    }
    // The host decides whether there is something to send again; if so, it takes the same path as
    // a new event.
    auto resend = host_.failed(*pending, SUCCEEDED(hr) ? "the script returned " + value : hex(hr));
    if (resend) evaluate(std::move(*resend));
    return S_OK;
  });
  view_->ExecuteScript(text.c_str(), ran.get());
}

// Called on WM_DESTROY and again by the destructor, where the first check makes it a no-op.
void WebView2View::close() {
  if (closed_) return;
  // Set before anything is released, so that a callback arriving during Close() returns at its own
  // check.
  closed_ = true;
  loaded_ = false;
  // The controller is closed explicitly, before the references are let go, because others may
  // still hold some.
  if (controller_) controller_->Close();
  view_.reset();
  controller_.reset();
  env_.reset();
}

}  // namespace calventa::platform
