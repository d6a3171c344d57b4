/*
 * Binds the hotkey through the desktop portal over D-Bus and, at first use, chooses between that
 * and an X key grab. A PortalHotkeyRuntime owns one thread with its own GMainContext. There run()
 * connects to the session bus, opens a portal session, binds the shortcut, hands the outcome to
 * the waiting start() through a promise, and then loops for Activated signals until Stop().
 * CreateSession and BindShortcuts go through request(), which listens for the answer before it
 * asks. SessionHotkey sits on top and forwards its calls to the backend that chooseHotkey()
 * picked.
 */
#include "platform/linux/hotkey_portal_linux.h"

#include <gio/gio.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "common/debug_log.h"
#include "common/strings.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/hotkey_x11.h"

namespace calventa::platform {

namespace {

constexpr const char* kPortalBus = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "toggle-panel";
// A portal that takes longer to open a session is not one to wait for at start.
constexpr guint kAnswerMs = 5000;

// Consumes err: the message is copied and the error freed. Only this local copy of the pointer is
// reset, so the caller must not use its own afterwards.
std::string errorText(GError* err) {
  std::string s = err ? err->message : "unknown error";
  g_clear_error(&err);
  return s;
}

// The object path element the portal derives from our bus name (":1.42" -> "1_42").
std::string senderElement(GDBusConnection* bus) {
  const char* unique = g_dbus_connection_get_unique_name(bus);
  std::string s = unique ? unique : "";
  // An object path element may hold only letters, digits and underscores.
  if (!s.empty() && s[0] == ':') s.erase(0, 1);
  for (char& c : s)
    if (c == '.') c = '_';
  return s;
}

// One bound shortcut and the thread that serves it. bus_ and session_ are used on that thread
// only, and onPress_ is called there too. Stop() joins the thread, so it must not be called from
// inside onPress_.
class PortalHotkeyRuntime final : public HotkeyRuntime {
 public:
  PortalHotkeyRuntime(std::string trigger, std::function<void()> onPress)
      : trigger_(std::move(trigger)), onPress_(std::move(onPress)) {}
  ~PortalHotkeyRuntime() override { Stop(); }

  Status start() {
    ctx_ = g_main_context_new();
    loop_ = g_main_loop_new(ctx_, FALSE);
    std::promise<Status> started;
    auto result = started.get_future();
    thread_ = std::thread([this, &started] { run(started); });
    Status st = result.get();
    // After a failure run() skips the main loop and ends by itself, so no quit is needed. ctx_ and
    // loop_ stay for Stop() to free.
    if (!st) thread_.join();
    return st;
  }

  // Can be called twice or after a failed start(): a joined thread is no longer joinable, and both
  // pointers are null after the first pass.
  void Stop() override {
    if (thread_.joinable()) {
      // Through the context: a quit before the loop runs would be lost.
      g_main_context_invoke(
          ctx_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
          loop_);
      thread_.join();
    }
    // Only after the join, because the worker uses both until then.
    if (loop_) g_main_loop_unref(loop_);
    if (ctx_) g_main_context_unref(ctx_);
    loop_ = nullptr;
    ctx_ = nullptr;
  }

 private:
  // One Request's answer, delivered on this runtime's context.
  struct Answer {
    bool done = false;
    guint32 code = 2;
    // An owned reference once done is set; whoever receives the Answer has to unref it.
    GVariant* results = nullptr;
  };

  static void onResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* params, gpointer data) {
    auto* a = static_cast<Answer*>(data);
    // A second Response would overwrite results and leak the first reference.
    if (a->done) return;
    a->done = true;
    g_variant_get(params, "(u@a{sv})", &a->code, &a->results);
  }

  static void onActivated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* params, gpointer data) {
    auto* self = static_cast<PortalHotkeyRuntime*>(data);
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    // The & formats borrow the strings from params, so they are compared here and not kept.
    g_variant_get_child(params, 0, "&o", &session);
    g_variant_get_child(params, 1, "&s", &id);
    // The subscription filters by interface and path, not by session. The bus connection is shared
    // in the process, so an overlapping runtime's activation can arrive here as well.
    if (session && id && self->session_ == session && std::string(id) == kShortcutId) {
      debugPrintf("global hotkey pressed");
      self->onPress_();
    }
  }

  // Unique in the process: the next session opens before the last one closes.
  static std::string nextToken() {
    // The first token is calventa1. It becomes part of an object path, which limits the characters
    // it may use.
    static std::atomic<unsigned> tokens{0};
    return strprintf("calventa%u", ++tokens);
  }

  // Calls a portal method that answers through a Request object and waits for
  // that answer. The Response is subscribed before the call, at the path the
  // portal will use, so a quick answer is never missed.
  Result<Answer> request(const char* method, GVariant* args, const std::string& token) {
    // With bus name :1.42 and token calventa1 this ends in /request/1_42/calventa1. The same token
    // must stand as handle_token inside args, or the answer comes at another path.
    std::string path =
        strprintf("%s/request/%s/%s", kPortalPath, senderElement(bus_.get()).c_str(), token.c_str());
    Answer answer;
    // Signals go to the context that is thread-default at this moment, which run() has set to
    // ctx_. The handler therefore runs only while ctx_ is iterated, on this same thread.
    guint sub = g_dbus_connection_signal_subscribe(bus_.get(), kPortalBus, "org.freedesktop.portal.Request",
                                                   "Response", path.c_str(), nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, onResponse, &answer, nullptr);
    GError* err = nullptr;
    // Takes over the floating args. The reply holds just the request's path; the outcome comes
    // with the signal. The call and the wait for the signal each get kAnswerMs, so one request can
    // take about ten seconds.
    GVariant* reply = g_dbus_connection_call_sync(bus_.get(), kPortalBus, kPortalPath, kShortcuts, method, args,
                                                  G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                                                  static_cast<int>(kAnswerMs), nullptr, &err);
    if (!reply) {
      g_dbus_connection_signal_unsubscribe(bus_.get(), sub);
      return errorf("global hotkey portal: %s: %s", method, errorText(err).c_str());
    }
    g_variant_unref(reply);
    bool late = false;
    // The iteration below blocks until some source is ready, so without this timer a silent portal
    // would hold the thread for good.
    GSource* timer = g_timeout_source_new(kAnswerMs);
    g_source_set_callback(
        timer, [](gpointer p) { *static_cast<bool*>(p) = true; return G_SOURCE_REMOVE; }, &late, nullptr);
    // Other sources on ctx_ are dispatched during the wait too: while BindShortcuts is pending, an
    // Activated signal can already reach onPress_.
    g_source_attach(timer, ctx_);
    while (!answer.done && !late) g_main_context_iteration(ctx_, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    // The handler writes into answer on this stack frame, so the subscription has to end before
    // the return, as it does on the failed call above.
    g_dbus_connection_signal_unsubscribe(bus_.get(), sub);
    if (!answer.done) return errorf("global hotkey portal: no answer to %s", method);
    return answer;
  }

  Result<std::string> createSession() {
    std::string token = nextToken();
    GVariantBuilder opts;
    g_variant_builder_init(&opts, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&opts, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&opts, "{sv}", "session_handle_token", g_variant_new_string(token.c_str()));
    auto answer = request("CreateSession", g_variant_new("(a{sv})", &opts), token);
    if (!answer) return answer.error();
    std::string session;
    if (answer->results) {
      // Documented as a string; some portals send an object path.
      GVariant* v = g_variant_lookup_value(answer->results, "session_handle", nullptr);
      if (v && (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) ||
                g_variant_is_of_type(v, G_VARIANT_TYPE_OBJECT_PATH)))
        session = g_variant_get_string(v, nullptr);
      if (v) g_variant_unref(v);
      // Released before the code is checked, so a refusal that carries results does not leak them.
      g_variant_unref(answer->results);
    }
    if (answer->code != 0) return errorf("global hotkey portal: session refused (response %u)", answer->code);
    // Also catches a missing handle, since session is then still empty. The string is later used
    // as a D-Bus object path, which must be well formed.
    if (!g_variant_is_object_path(session.c_str())) return Error("global hotkey portal: no session handle");
    return session;
  }

  Status bind() {
    std::string token = nextToken();
    GVariantBuilder info;
    g_variant_builder_init(&info, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&info, "{sv}", "description", g_variant_new_string("Show the Calventa panel"));
    g_variant_builder_add(&info, "{sv}", "preferred_trigger", g_variant_new_string(trigger_.c_str()));
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    // Adding a builder to a container ends it: info goes into list here, and list and opts go into
    // the call's arguments below, so none is cleared separately.
    g_variant_builder_add(&list, "(sa{sv})", kShortcutId, &info);
    GVariantBuilder opts;
    g_variant_builder_init(&opts, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&opts, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // The desktop may ask the user to confirm; a refusal is an answer, a
    // dialog left open is not an error.
    auto answer = request("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &list, "", &opts),
                          token);
    if (!answer) {
      debugPrintf("%s", answer.message().c_str());
      return Status::Ok();
    }
    if (answer->results) g_variant_unref(answer->results);
    // Code 1 is the user's own cancel and gets a message of its own; other nonzero codes are
    // reported by number.
    if (answer->code == 1) return Error("global hotkey: the desktop refused the shortcut");
    if (answer->code != 0) return errorf("global hotkey portal: binding failed (response %u)", answer->code);
    return Status::Ok();
  }

  // Needs bus_, so run() calls it before the reset. Errors are ignored and the wait is kept to a
  // second, because Stop() may be waiting for this thread.
  void closeSession() {
    if (session_.empty()) return;
    GVariant* r = g_dbus_connection_call_sync(bus_.get(), kPortalBus, session_.c_str(),
                                              "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (r) g_variant_unref(r);
    session_.clear();
  }

  void run(std::promise<Status>& started) {
    // Has to come before the first subscription, which would otherwise deliver to another context,
    // and is undone on this same thread at the end.
    g_main_context_push_thread_default(ctx_);
    GError* err = nullptr;
    // This is a reference to the connection the whole process shares. Dropping it need not close
    // the connection, so subscriptions are removed explicitly.
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err));
    Status st = bus_ ? Status::Ok() : Status(errorf("global hotkey portal: session bus: %s", errorText(err).c_str()));
    guint activated = 0;
    if (st) {
      auto session = createSession();
      if (session) {
        session_ = *session;
        // Subscribed before bind(), so that a press right after the binding is not lost, and after
        // session_ is set, because onActivated compares against it.
        activated = g_dbus_connection_signal_subscribe(bus_.get(), kPortalBus, kShortcuts, "Activated", kPortalPath,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onActivated, this, nullptr);
        st = bind();
      } else {
        st = session.error();
      }
    }
    if (st) debugPrintf("global hotkey: portal shortcut %s bound", trigger_.c_str());
    // Taken now because st is moved into the promise on the next line.
    bool ok = static_cast<bool>(st);
    started.set_value(std::move(st));
    // Returns when Stop() quits the loop. After a failed setup it is skipped, and the cleanup
    // below still closes a session whose bind() failed.
    if (ok) g_main_loop_run(loop_);
    if (activated) g_dbus_connection_signal_unsubscribe(bus_.get(), activated);
    if (bus_) closeSession();
    bus_.reset();
    // Drop what the unsubscribed handlers still had queued here.
    while (g_main_context_iteration(ctx_, FALSE)) {
    }
    g_main_context_pop_thread_default(ctx_);
  }

  const std::string trigger_;
  const std::function<void()> onPress_;
  GMainContext* ctx_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GPtr<GDBusConnection> bus_;
  std::string session_;
  std::thread thread_;
};

}  // namespace

// Ctrl, Alt and PageUp give CTRL+ALT+Prior. The modifiers come in this fixed order however the
// combination was entered, and a key without a keysym name is an error.
Result<std::string> PortalTrigger(const HotkeyCombo& combo) {
  std::string name = keysymNameForKeyName(combo.key);
  if (name.empty()) return errorf("global hotkey: no key name for %s", quote(combo.key).c_str());
  std::string out;
  if (combo.modifiers.ctrl) out += "CTRL+";
  if (combo.modifiers.alt) out += "ALT+";
  if (combo.modifiers.shift) out += "SHIFT+";
  return out + name;
}

bool PortalOffersGlobalShortcuts() {
  GError* err = nullptr;
  GPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err));
  if (!bus) {
    g_clear_error(&err);
    return false;
  }
  // Reads the version property only to learn whether the interface is there; its value is not
  // looked at. An error or a timeout counts as no.
  GVariant* v = g_dbus_connection_call_sync(bus.get(), kPortalBus, kPortalPath, "org.freedesktop.DBus.Properties",
                                            "Get", g_variant_new("(ss)", kShortcuts, "version"),
                                            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &err);
  if (!v) {
    debugPrintf("global hotkey: no portal shortcuts: %s", errorText(err).c_str());
    return false;
  }
  g_variant_unref(v);
  return true;
}

Result<std::unique_ptr<HotkeyRuntime>> StartPortalHotkeyRuntime(const HotkeyCombo& combo,
                                                                std::function<void()> onPress) {
  auto trigger = PortalTrigger(combo);
  if (!trigger) return trigger.error();
  auto runtime = std::make_unique<PortalHotkeyRuntime>(*trigger, std::move(onPress));
  Status st = runtime->start();
  // Destroying the runtime here runs Stop(), which frees the context and loop that start()
  // created.
  if (!st) return st.error();
  return std::unique_ptr<HotkeyRuntime>(std::move(runtime));
}

bool IsWaylandSession(const Environment& env) {
  auto display = env.get("WAYLAND_DISPLAY");
  // An empty WAYLAND_DISPLAY counts as unset and leaves the decision to the session type.
  if (display && !display->empty()) return true;
  return env.get("XDG_SESSION_TYPE").value_or("") == "wayland";
}

namespace {

std::shared_ptr<GlobalHotkeyBackend> chooseHotkey(bool wayland) {
  if (!wayland) return NewX11GlobalHotkey();
  if (PortalOffersGlobalShortcuts()) {
    debugPrintf("global hotkey: through the desktop portal (Wayland session)");
    // Conflicts are the desktop's to settle when it binds.
    auto probe = [](const HotkeyCombo& combo) -> Status {
      // Only checks that the key can be written as a trigger; nothing is asked of the portal.
      auto trigger = PortalTrigger(combo);
      return trigger ? Status::Ok() : Status(trigger.error());
    };
    return std::make_shared<GlobalHotkeyManager>(StartPortalHotkeyRuntime, probe);
  }
  debugPrintf("global hotkey: X key grab, heard only in X windows (Wayland session without portal shortcuts)");
  return std::make_shared<GlobalHotkeyManager>(StartX11HotkeyRuntime, ProbeX11Hotkey, HotkeyReach::OwnWindowsOnly);
}

// Asks the session bus only when the hotkey is first used, so commands that
// never touch it (calventactl expand, bound to a key on Wayland) stay quick.
class SessionHotkey final : public GlobalHotkeyBackend {
 public:
  explicit SessionHotkey(bool wayland) : wayland_(wayland) {}
  Status Register(const HotkeyChord& chord, std::shared_ptr<GlobalHotkeyQueue> events) override {
    return chosen().Register(chord, std::move(events));
  }
  Status CanRegister(const HotkeyChord& chord) override { return chosen().CanRegister(chord); }
  Status Unregister() override { return chosen().Unregister(); }
  HotkeyReach Reach() const override { return chosen().Reach(); }

 private:
  // Makes the choice once, even if several threads arrive together; the others wait for it. It
  // then holds for the life of the object, so a portal that appears later is not picked up.
  // Reach() is const and comes through here as well, hence the mutable fields, and it too can
  // block on the bus.
  GlobalHotkeyBackend& chosen() const {
    std::call_once(once_, [this] { inner_ = chooseHotkey(wayland_); });
    return *inner_;
  }

  const bool wayland_;
  mutable std::once_flag once_;
  mutable std::shared_ptr<GlobalHotkeyBackend> inner_;
};

}  // namespace

std::shared_ptr<GlobalHotkeyBackend> NewLinuxGlobalHotkey(const Environment& env) {
  return std::make_shared<SessionHotkey>(IsWaylandSession(env));
}

}  // namespace calventa::platform
