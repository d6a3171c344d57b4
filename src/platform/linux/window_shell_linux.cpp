// The Linux window shell: a GtkWindow hosting a WebKitWebView that shows the
// page bundled as a GResource. Only transport lives here: the page host
// builds every text that goes to the page and answers every one it sends.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>

#include "common/debug_log.h"
#include "common/restart_budget.h"
#include "common/strings.h"
#include "common/thread_pool.h"
#include "common/user_folders.h"
#include "host/navigation_policy.h"
#include "host/page_host.h"
#include "platform/linux/color_scheme_linux.h"
#include "platform/shell_log.h"
#include "platform/linux/display_backend_linux.h"
#include "platform/linux/input_method_linux.h"
#include "platform/linux/page_failure_linux.h"
#include "platform/linux/page_zoom_linux.h"
#include "platform/linux/shell_window_linux.h"
#include "platform/linux/web_paint_linux.h"
#include "platform/linux/window_shell_linux.h"

#include <gdk/gdkx.h>
#undef Status

extern "C" {
// C linkage, so the names are looked up unmangled. run() calls both before bridgeTemplate(),
// because a GResource path can be looked up only after its bundle is registered.
void calventa_register_resource(void);
void calventa_host_register_resource(void);
}

namespace calventa::platform {

namespace {

using nlohmann::ordered_json;

constexpr const char* kScheme = "calventa";
constexpr const char* kOrigin = "calventa://app/";
// No trailing slash: the route's resourcePath is appended as it is, so it has to bring its own
// leading slash.
constexpr const char* kResourceRoot = "/app/calventa/page";
constexpr const char* kBridgeResource = "/app/calventa/host/bridge.js";

// Returns the bridge's source text, or an empty string when the resource is not there. run()
// passes the result through the host and refuses to start if that comes out empty.
std::string bridgeTemplate() {
  GBytes* bytes = g_resources_lookup_data(kBridgeResource, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return "";
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The size is given explicitly because the data is not treated as a C string. Empty data may
  // come back as a null pointer, hence the fallback. The text is a copy, so the bytes can be
  // released right after.
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

// The web view's storage under this user's data and cache folders; without
// them nothing is kept, rather than a folder relative to wherever we started.
WebKitWebsiteDataManager* newDataManager(const UserFolders& folders) {
  // One missing folder is enough to keep nothing on disk. When both are missing, the log names the
  // reason for the data folder.
  if (!folders.data || !folders.cache) {
    debugPrintf("web view data kept in memory only: %s",
                (!folders.data ? folders.data.message() : folders.cache.message()).c_str());
    return webkit_website_data_manager_new_ephemeral();
  }
  std::string dataDir = *folders.data + "/Calventa/webview";
  std::string cacheDir = *folders.cache + "/Calventa/webview";
  return webkit_website_data_manager_new("base-data-directory", dataDir.c_str(), "base-cache-directory",
                                        cacheDir.c_str(), nullptr);
}

// Joins the GTK main thread, one worker thread and the page. Window and view are touched on the
// main thread, so public calls that change them hop there through onMain. The slower client hooks
// (startup, domReady, pageReloaded, quitRequested, shutdown) run on hooks_, in order and without
// freezing the window, while focusChanged and beforeClose are called on the main thread itself.
// Page calls enter at onScriptMessage, go to host_, and their replies return through onMain.
// Closing runs from closeRequested to beginEnding, which ends the loop in run(), where the
// teardown happens.
class LinuxWindowShell final : public WindowShell {
 public:
  // The script path ends in the handler name "calventa" that run() registers with WebKit. If the
  // two differ, the page's calls reach nobody.
  LinuxWindowShell(const ShellLaunchOptions& options, ShellClient& client)
      : options_(options),
        client_(client),
        host_(client, host::HostOptions{"linux", "window.webkit.messageHandlers.calventa", options.reportParts, 4}),
        hooks_(1) {}

  // run() can return early with an error, before its own shutdown calls; this covers that path.
  // Hooks stop before the host, because a hook may still push events through host_.
  ~LinuxWindowShell() override {
    hooks_.shutdown();
    host_.shutdown();
  }

  // Blocks on the calling thread, which becomes the GTK main thread, until the loop has ended and
  // everything is torn down. One use per object: ending_ and ended_ are never reset.
  Status run();

  // WindowShell
  void show() override {
    onMain([this] {
      gtk_widget_show(window_);
      // Presented at the server's time now, not at this program's last key:
      // a window focused since then (the user was in another program when
      // the hotkey came) would otherwise keep the keyboard.
      GdkWindow* gdkWindow = gtk_widget_get_window(window_);
      // The X server's time can be asked for only through a realized X11 window; without one, GTK
      // picks the timestamp.
      if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow))
        gtk_window_present_with_time(GTK_WINDOW(window_), gdk_x11_get_server_time(gdkWindow));
      else
        gtk_window_present(GTK_WINDOW(window_));
      // Keys go to the page at once: the hotkey's panel is typed into.
      gtk_widget_grab_focus(GTK_WIDGET(view_));
    });
  }
  void hide() override {
    onMain([this] { gtk_widget_hide(window_); });
  }
  void setSize(int width, int height) override {
    onMain([this, width, height] {
      // GTK accepts only positive sizes here, so a zero or negative one leaves the window as it
      // is.
      if (width <= 0 || height <= 0) return;
      gtk_window_resize(GTK_WINDOW(window_), width, height);
    });
  }
  void setPosition(int x, int y) override {
    // A request to the window manager, which may place the window elsewhere. Where it ended up
    // arrives later through onConfigure.
    onMain([this, x, y] { gtk_window_move(GTK_WINDOW(window_), x, y); });
  }
  // Answers from the copy onConfigure keeps, so other threads need not wait for GTK. It is an
  // error until the first configure event, and just after setPosition or setSize it may still give
  // the old rectangle.
  Result<Rect> bounds() override {
    std::lock_guard lock(boundsMu_);
    if (bounds_.empty()) return Error("window bounds unknown");
    return bounds_;
  }
  void centre() override {
    onMain([this] {
      GdkDisplay* display = gtk_widget_get_display(window_);
      GdkWindow* gdkWindow = gtk_widget_get_window(window_);
      // Tries the monitor the window is on, then the primary one if there is no GdkWindow yet,
      // then the first in the list. With no monitor at all the window stays where it is.
      GdkMonitor* monitor = gdkWindow ? gdk_display_get_monitor_at_window(display, gdkWindow)
                                      : gdk_display_get_primary_monitor(display);
      if (!monitor) monitor = gdk_display_get_monitor(display, 0);
      if (!monitor) return;
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      int w = 0, h = 0;
      gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
      // The work area leaves out panels and docks, and its origin need not be zero. A 400x300
      // window in an area at (0, 30) of 1920x1050 goes to x = (1920 - 400) / 2 = 760 and y = 30 +
      // (1050 - 300) / 2 = 405.
      gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - w) / 2,
                      area.y + (area.height - h) / 2);
    });
  }
  void setAlwaysOnTop(bool onTop) override {
    onMain([this, onTop] { gtk_window_set_keep_above(GTK_WINDOW(window_), onTop); });
  }
  bool mapped() override { return mapped_.load(); }
  bool focused() override { return focused_.load(); }

  // A global hotkey's grab takes the focus away for the moment the key is
  // down: a loss counts only when it outlasts kFocusSettle.
  static constexpr guint kFocusSettle = 300;  // ms
  // Cancels a pending loss check, so a short absence goes unreported: focus out at 0 ms and back
  // at 120 ms removes the timer while focused_ is still true, and the client hears nothing. The
  // exchange reports a gain only when the state really changes.
  static gboolean onFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* self = static_cast<LinuxWindowShell*>(data);
    debugPrintf("window focus in");
    if (self->focusCheck_) {
      g_source_remove(self->focusCheck_);
      self->focusCheck_ = 0;
    }
    if (!self->focused_.exchange(true)) self->client_.focusChanged(true);
    // FALSE lets GTK's own focus handling run as well.
    return FALSE;
  }
  static gboolean onFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* self = static_cast<LinuxWindowShell*>(data);
    debugPrintf("window focus out");
    // A check already under way keeps its first deadline; further losses do not push it back.
    if (self->focusCheck_) return FALSE;
    self->focusCheck_ = g_timeout_add(kFocusSettle, +[](gpointer d) -> gboolean {
      auto* shell = static_cast<LinuxWindowShell*>(d);
      // Returning G_SOURCE_REMOVE destroys this source, so its id is forgotten first. Otherwise
      // onFocusIn or run() would try to remove a source that no longer exists.
      shell->focusCheck_ = 0;
      // Asks GTK for the state now instead of relying on the event from 300 ms ago. The exchange
      // keeps a loss from being reported when no gain was.
      if (!gtk_window_has_toplevel_focus(GTK_WINDOW(shell->window_)) && shell->focused_.exchange(false)) {
        debugPrintf("window focus lost");
        shell->client_.focusChanged(false);
      }
      return G_SOURCE_REMOVE;
    }, self);
    return FALSE;
  }
  void runScript(const std::string& script) override {
    onMain([this, script] {
      // A script that comes before the first load has finished is dropped, not queued. No callback
      // is passed below either, so its result and its errors go unseen.
      if (!pageLoaded_) return;
      webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    });
  }
  void emitEvent(const std::string& name, const ordered_json& arg) override {
    // Built on the calling thread, unlike the part variant below. The shared pointer keeps the
    // std::function cheap to copy, and its single run can move the script out.
    auto event = std::make_shared<host::EventScript>(host_.eventScript(name, arg));
    onMain([this, event] { evaluate(std::move(*event)); });
  }
  void emitEventWithPart(const std::string& name, const ordered_json& arg, const std::string& partKey,
                         std::shared_ptr<const ListPart> part) override {
    // The part's change is worked out on the main thread, in order with the
    // other pushes, against what the page holds then.
    onMain([this, name, arg, partKey, part] {
      // Tested before the host is asked, although evaluate tests it again, so that no change is
      // worked out for a page that cannot receive it yet.
      if (pageLoaded_) evaluate(host_.eventScriptWithPart(name, arg, partKey, part));
    });
  }
  void quit() override {
    // Not unconditional: this takes the same road as requestClose, so beforeClose can still
    // refuse.
    onMain([this] { closeRequested(); });
  }
  void requestClose() override {
    onMain([this] { closeRequested(); });
  }
  // Hands the move to the window manager as a drag with button 1, the left one. It needs the
  // pointer in root window coordinates, which gdk_device_get_position gives. Without a seat or
  // pointer nothing happens.
  void startWindowDrag() override {
    onMain([this] {
      GdkDisplay* display = gtk_widget_get_display(window_);
      GdkSeat* seat = gdk_display_get_default_seat(display);
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      if (!pointer) return;
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, gtk_get_current_event_time());
    });
  }
  void log(LogLevel level, const std::string& message) override {
    // Does not go through onMain, so messages are still written after ended_ has closed that road.
    WriteShellLog(level, options_.logThreshold, message);
  }

 private:
  // Runs fn on the GTK main thread, in order with every other such call.
  void onMain(std::function<void()> fn) {
    // Once run() has left the GTK loop, new calls are dropped, since the window is about to be
    // destroyed. Calls queued before that still run in the final drain there.
    if (ended_.load()) return;
    DispatchToGtkThread(std::move(fn));
  }

  // A close asked for from outside, or a quit: the controller decides.
  void closeRequested() {
    // A second close while the shut-down hook is running must not ask the client again. A true
    // result from beforeClose stops the close here. That call runs on the main thread, so the
    // window does not respond until it returns.
    if (ending_) return;
    if (client_.beforeClose(*this)) return;
    beginEnding();
  }

  // Hides the window at once, so the user does not watch it hang while the client shuts down on
  // the worker. Hooks posted earlier finish first, as there is one thread. gtk_main_quit goes back
  // to the main thread, and ended_ must still be false then or onMain would drop it.
  void beginEnding() {
    if (ending_) return;
    ending_ = true;
    gtk_widget_hide(window_);
    hooks_.post([this] {
      client_.shutdown(*this);
      onMain([] { gtk_main_quit(); });
    });
  }

  void loadPage() {
    webkit_web_view_load_uri(view_, (std::string(kOrigin) + "index.html").c_str());
  }

  // Main thread: runs an event script; the host hears how it went.
  void evaluate(host::EventScript event) {
    if (!pageLoaded_) return;
    // The text is taken out so that a large script is not kept in memory until the callback. The
    // rest of the event goes along, because the host needs it to match the outcome.
    std::string text = std::move(event.text);
    event.text.clear();
    // Owned by the callback from here on: onEvaluated deletes it whether the script succeeded or
    // failed.
    auto* pending = new Pending{this, std::move(event)};
    webkit_web_view_evaluate_javascript(view_, text.c_str(), static_cast<gssize>(text.size()), nullptr,
                                        nullptr, nullptr, &LinuxWindowShell::onEvaluated, pending);
  }

  struct Pending {
    LinuxWindowShell* shell;
    host::EventScript event;
  };

  // Takes ownership of the Pending first, so each way out frees it. Exactly one of failed() and
  // delivered() is told about the event.
  static void onEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    LinuxWindowShell* self = pending->shell;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // No value means that the script threw or could not be run. The host may answer with a
    // replacement script, which goes through evaluate like a new one; if it fails too, it arrives
    // here again, and the host decides when to stop.
    if (!value) {
      std::string why = error ? error->message : "unknown";
      if (error) g_error_free(error);
      auto resend = self->host_.failed(pending->event, why);
      if (resend && !self->ended_.load()) self->evaluate(std::move(*resend));
      return;
    }
    // The number the script returned is passed on to the host; a result that is not a number
    // counts as 0.
    self->host_.delivered(pending->event, jsc_value_is_number(value) ? jsc_value_to_int32(value) : 0);
    g_object_unref(value);
  }

  // Answers the page's requests for the custom scheme. The content is either a body held in memory
  // by the host or a bundled resource named by the route; if neither gives bytes, the answer is an
  // empty 404.
  static void onUriScheme(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<LinuxWindowShell*>(data);
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    auto fail = [&](const std::string& why) {
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", why.c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
    };
    if (!startsWith(uri, kOrigin)) return fail("unknown origin: " + uri);
    host::PageResponse route = self->host_.route(webkit_uri_scheme_request_get_path(request));
    GBytes* bytes = nullptr;
    if (route.body) {
      // The stored icon is immutable and outlives the request through this copy of its handle.
      auto* keep = new std::shared_ptr<const std::string>(route.body);
      bytes = g_bytes_new_with_free_func(route.body->data(), route.body->size(),
                                         [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); },
                                         keep);
    } else if (route.status == 200) {
      bytes = g_resources_lookup_data((std::string(kResourceRoot) + route.resourcePath).c_str(),
                                      G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    }
    // Reached when the route refused the path, and also when it accepted one that is not in the
    // bundle. In the second case there may be no reason to log, so the URI is logged instead.
    if (!bytes) {
      debugPrintf("page request refused: %s", route.reason.empty() ? uri.c_str() : route.reason.c_str());
      route.status = 404;
      route.contentType = "text/plain";
      bytes = g_bytes_new_static("", 0);
    }
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, route.contentType.c_str());
    if (route.status != 200) webkit_uri_scheme_response_set_status(response, route.status, "Not Found");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Headers given here replace the response's own: the type must be among them.
    soup_message_headers_append(headers, "Content-Type", route.contentType.c_str());
    for (const auto& [name, value] : route.headers)
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The response takes over the headers, which is why they are not released with the other
    // objects below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // Judges navigations and new windows; other decisions, such as those on responses, keep WebKit's
  // default. TRUE means decided here, FALSE leaves it to WebKit, which goes ahead. A request
  // without a URI is refused.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
      return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(req);
    const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (!uri || !host::NavigationAllowed(
                    newWindow ? host::NavigationKind::NewWindow : host::NavigationKind::SameView, uri, kOrigin)) {
      debugPrintf("%s refused: %s", newWindow ? "new window" : "navigation", uri ? uri : "(none)");
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer data) {
    static_cast<LinuxWindowShell*>(data)->handleCall(message, reply);
    // TRUE tells WebKit that the reply is taken care of, even if it comes later; handleCall holds
    // a reference to it until then.
    return TRUE;
  }

  // The answer may come later and from another thread, so the script context and the reply are
  // each given a reference here and used again only on the main thread. The queued function
  // releases both, so finish has to be called exactly once for each message.
  void handleCall(JSCValue* message, WebKitScriptMessageReply* reply) {
    JSCContext* jsContext = jsc_value_get_context(message);
    g_object_ref(jsContext);
    webkit_script_message_reply_ref(reply);
    auto finish = [this, jsContext, reply](std::string replyText) {
      onMain([jsContext, reply, replyText = std::move(replyText)] {
        JSCValue* value = jsc_value_new_string(jsContext, replyText.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply);
        g_object_unref(jsContext);
      });
    };
    // Not a string: not a message of the bridge; the host refuses it as malformed.
    std::string text;
    if (jsc_value_is_string(message)) {
      char* raw = jsc_value_to_string(message);
      text = raw ? raw : "";
      g_free(raw);
    }
    host_.receive(text, std::move(finish));
  }

  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<LinuxWindowShell*>(data);
    // Told at the start of each load, reloads included, and before any page script of that load
    // can call the host.
    if (event == WEBKIT_LOAD_STARTED) self->host_.pageLoading();
    if (event != WEBKIT_LOAD_FINISHED) return;
    // The first finished load reports domReady, later ones pageReloaded. pageLoaded_ is not
    // cleared when a reload starts: it means that the page has been ready once.
    if (self->pageLoaded_) {
      self->hooks_.post([self] { self->client_.pageReloaded(*self); });
      return;
    }
    self->pageLoaded_ = true;
    self->hooks_.post([self] { self->client_.domReady(*self); });
  }

  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<LinuxWindowShell*>(data)->closeRequested();
    return TRUE;  // we end the application ourselves, after the shut-down hook
  }

  // Comes with each move and resize. Rect holds edges, not a size: a 400x300 window at (100, 50)
  // is stored as {100, 50, 500, 350}. GTK is asked before the lock is taken, so readers wait only
  // for the copy. FALSE is needed for GTK to do its own resize handling.
  static gboolean onConfigure(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* self = static_cast<LinuxWindowShell*>(data);
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
    std::lock_guard lock(self->boundsMu_);
    self->bounds_ = Rect{x, y, x + w, y + h};
    return FALSE;
  }

  // GLib calls this from the main loop and not inside the signal handler, so it may lock, allocate
  // and post.
  static gboolean onSignal(gpointer data) {
    auto* self = static_cast<LinuxWindowShell*>(data);
    debugPrintf("termination signal");
    // Same road as a quit from the page; the controller may talk to other processes.
    self->hooks_.post([self] { self->client_.quitRequested(); });
    // The source stays installed, so a repeated signal is heard too, and the ids that run()
    // removes at the end are still valid.
    return G_SOURCE_CONTINUE;
  }

  static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                     gpointer data) {
    auto* self = static_cast<LinuxWindowShell*>(data);
    // A process that ends at once again and again is not restarted forever.
    if (!self->pageReloads_.allowRestart(std::chrono::steady_clock::now())) {
      self->log(LogLevel::Error, strprintf("web process ended (reason %d) too often; page not reloaded",
                                           static_cast<int>(reason)));
      // Past the budget the page stays down until the action handed over here is run, which breaks
      // the loop of crash and reload.
      showPageFailure([view] { webkit_web_view_reload(view); });
      return;
    }
    self->log(LogLevel::Error, strprintf("web process ended (reason %d); reloading the page",
                                         static_cast<int>(reason)));
    webkit_web_view_reload(view);
  }

  ShellLaunchOptions options_;
  ShellClient& client_;
  host::PageHost host_;
  // Declared after host_, so it is destroyed before the host its hooks may use.
  ThreadPool hooks_;  // one thread: the hooks run in order
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool pageLoaded_ = false;  // main thread only
  RestartBudget pageReloads_{3, std::chrono::minutes(1)};  // main thread only
  // Set when the close is settled, while the loop still runs and onMain must still work. ended_
  // below follows once the loop has stopped, and closes onMain.
  bool ending_ = false;      // main thread only
  std::atomic<bool> ended_{false};
  // Written by the window's event handlers on the main thread and read from others, hence atomic,
  // like focused_.
  std::atomic<bool> mapped_{false};
  std::atomic<bool> focused_{false};
  // GLib source id of the pending loss check; 0 when there is none.
  guint focusCheck_ = 0;  // main thread only
  // Guards bounds_, which onConfigure writes on the main thread and bounds() reads from its
  // caller's.
  std::mutex boundsMu_;
  Rect bounds_;
};

Status LinuxWindowShell::run() {
  preferCpuPaintingWithoutGpu();
  // The display backend has to be settled before gtk_init_check opens the display.
  if (Status display = UseX11Display(); !display) return display;
  // gtk_init would end the whole process without a display; this form lets the caller have an
  // error instead.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* name = g_getenv("DISPLAY");
    return Error(std::string("start window shell: cannot open the X display ") + (name ? name : ""));
  }
  FollowDesktopColorScheme();
  calventa_register_resource();
  calventa_host_register_resource();
  std::string bridge = host_.bridgeScript(bridgeTemplate());
  // Without the bridge the page could not call the host. Tested before any WebKit object exists,
  // so there is nothing to release on this way out.
  if (bridge.empty()) return Error("start window shell: the page bridge is missing from the build");

  // One small web process; memory is handed back early. The limit is a
  // safety net, not a trimmer: while a process stays above its thresholds
  // WebKit releases memory at every poll, and a limit near the page's resting
  // size (about 60 to 90 MB) made the idle web process use 0.3 % of a core
  // instead of 0.05 % for 10 MB less, while limits that keep it quiet at rest
  // saved nothing measurable.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, 512);

  WebKitWebsiteDataManager* dataManager = newDataManager(userFoldersFor(processEnvironment()));
  webkit_website_data_manager_set_memory_pressure_settings(pressure);  // network process
  // Made with g_object_new because both properties can be set only at construction. The context
  // keeps its own hold on them, so the local ones are released right after.
  WebKitWebContext* context = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dataManager,
                   "memory-pressure-settings", pressure, nullptr));  // web process
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(dataManager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Has to be in place before loadPage, whose address uses this scheme.
  webkit_web_context_register_uri_scheme(context, kScheme, &LinuxWindowShell::onUriScheme, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Injected at document start, so the bridge exists before the page's own scripts run, and into
  // the top frame only, so embedded frames do not get it.
  WebKitUserScript* script = webkit_user_script_new(
      bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // Connected before the handler is registered, so no message can arrive unheard. The detail after
  // "::" must equal the name registered below.
  g_signal_connect(content, "script-message-with-reply-received::calventa",
                   G_CALLBACK(&LinuxWindowShell::onScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "calventa",
                                                                          nullptr);

  AvoidLocaleInputMethodFallback();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Composited frames replace the whole view each time. The non-composited
  // path blends every update over the previous pixels, so translucent parts
  // that repaint (orb animations, hover, shadows) pile up into solid colour,
  // so the 45 to 80 MB it would save in the web process are out of reach.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  paintScrollersWithTheirPage(settings);
  KeepPageZoomAtWindowPixels(view_, options_.zoom);
  // Scales channels from 0..255 to the 0..1 GDK expects: 128 becomes about 0.502. The ".0" forces
  // floating-point division; whole numbers would give 0 for everything below 255.
  GdkRGBA background{options_.background.r / 255.0, options_.background.g / 255.0,
                     options_.background.b / 255.0, options_.background.a / 255.0};
  webkit_web_view_set_background_color(view_, &background);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&LinuxWindowShell::onDecidePolicy), this);
  // No view is ever made for a new window, so one that got past onDecidePolicy still would not
  // open.
  g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*,
                                                    gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  // TRUE suppresses WebKit's own context menu.
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&LinuxWindowShell::onLoadChanged), this);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(&LinuxWindowShell::onWebProcessTerminated), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(window_);
  gtk_window_set_title(win, options_.title.c_str());
  // gtk_window_set_wmclass is deprecated in GTK 3; the warning is silenced for this call alone.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(win, "calventa", options_.windowClass.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_decorated(win, !options_.frameless);
  // Keeps the theme from painting its background behind the view, which would cover a transparent
  // window.
  gtk_widget_set_app_paintable(window_, TRUE);
  GdkScreen* screen = gtk_widget_get_screen(window_);
  // A window's visual is fixed when it is realized, so this has to come before gtk_widget_realize.
  // If the screen has no visual with alpha, the default one stays.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen); rgba && options_.transparent)
    gtk_widget_set_visual(window_, rgba);
  gtk_window_set_default_size(win, options_.width, options_.height);
  gtk_window_set_resizable(win, options_.resizable);
  GdkGeometry hints{};
  int mask = 0;
  // A limit applies only when both of its sides are positive: a minimum width of 300 with height 0
  // sets no minimum at all. The mask tells GTK which fields of the hints to read.
  if (options_.minWidth > 0 && options_.minHeight > 0) {
    hints.min_width = options_.minWidth;
    hints.min_height = options_.minHeight;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (options_.maxWidth > 0 && options_.maxHeight > 0) {
    hints.max_width = options_.maxWidth;
    hints.max_height = options_.maxHeight;
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask) gtk_window_set_geometry_hints(win, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  gtk_window_set_keep_above(win, options_.alwaysOnTop);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(&LinuxWindowShell::onDelete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&LinuxWindowShell::onConfigure), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<LinuxWindowShell*>(data)->mapped_.store(true);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<LinuxWindowShell*>(data)->mapped_.store(false);
                     return FALSE;
                   }),
                   this);
  // Creates the X window without showing it, so a shell that starts hidden already has one to
  // register and to present later.
  gtk_widget_realize(window_);
  // A panel the hotkey opened folds when the focus goes to another window.
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&LinuxWindowShell::onFocusIn), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&LinuxWindowShell::onFocusOut), this);
  RegisterShellWindow(win);
  if (!options_.startHidden) gtk_widget_show(window_);

  guint signalSources[] = {g_unix_signal_add(SIGTERM, &LinuxWindowShell::onSignal, this),
                           g_unix_signal_add(SIGINT, &LinuxWindowShell::onSignal, this),
                           g_unix_signal_add(SIGHUP, &LinuxWindowShell::onSignal, this)};

  // The start-up hook has returned before the page can load and report ready.
  hooks_.post([this] {
    client_.startup(*this);
    onMain([this] { loadPage(); });
  });

  // Returns after the function queued by beginEnding calls gtk_main_quit.
  gtk_main();
  EndShellWindow();

  // The order matters: first the sources that could still call into this object, then ended_ so
  // that nothing new is queued, then the workers, then the queue, and the window last.
  for (guint id : signalSources) g_source_remove(id);
  if (focusCheck_) g_source_remove(focusCheck_);
  focusCheck_ = 0;
  ended_.store(true);
  hooks_.shutdown();
  host_.shutdown();
  // Replies still queued for the main thread hold references; let them run.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // Takes the web view with it, as the window's child, so view_ is cleared as well. The context is
  // released after the view that used it.
  gtk_widget_destroy(window_);
  window_ = nullptr;
  view_ = nullptr;
  g_object_unref(context);
  return Status::Ok();
}

class GtkShellRunner final : public ShellRunner {
 public:
  Status run(const ShellLaunchOptions& options, ShellClient& client) override {
    // A fresh shell for each run, since one cannot be started twice. It keeps a reference to the
    // client, which has to live until run() returns.
    LinuxWindowShell shell(options, client);
    return shell.run();
  }
};

}  // namespace

std::shared_ptr<ShellRunner> NewGtkShellRunner() { return std::make_shared<GtkShellRunner>(); }

}  // namespace calventa::platform
