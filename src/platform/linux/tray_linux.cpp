#include "platform/linux/tray_linux.h"

#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "common/debug_log.h"
#include "common/strings.h"
#include "common/user_folders.h"
#include "platform/linux/shell_window_linux.h"
#include "platform/tray_menu.h"
#include "platform/unsupported.h"

#ifdef CALVENTA_HAVE_APPINDICATOR
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#undef Status
#endif

namespace calventa::platform {

namespace {

// Panels draw tray icons at 16 to 48 px: the 128 px render serves them all
// without handing the tray host a 1254 px image to decode.
constexpr const char* kIconResource = "/app/calventa/page/assets/calventa-app-icon-128.png";
constexpr const char* kIconName = "calventa-tray-icon";
// The installed application icon, else the theme's generic one.
constexpr const char* kThemedIcons[] = {"app.calventa.Calventa", "application-x-executable"};

std::string cacheFolder() {
  auto cache = userFoldersFor(processEnvironment()).cache;
  return (cache ? *cache : std::string(g_get_tmp_dir())) + "/Calventa";
}

}  // namespace

Result<std::string> MaterializeTrayIcon() {
  GError* err = nullptr;
  GBytes* png = g_resources_lookup_data(kIconResource, G_RESOURCE_LOOKUP_FLAGS_NONE, &err);
  if (!png) {
    Error e = errorf("tray icon resource: %s", err->message);
    g_error_free(err);
    return e;
  }
  std::string dir = cacheFolder();
  std::string path = dir + "/" + kIconName + ".png";
  gsize size = 0;
  const void* data = g_bytes_get_data(png, &size);
  bool ok = g_mkdir_with_parents(dir.c_str(), 0755) == 0 &&
            g_file_set_contents_full(path.c_str(), static_cast<const gchar*>(data),
                                     static_cast<gssize>(size), G_FILE_SET_CONTENTS_CONSISTENT, 0644,
                                     &err);
  g_bytes_unref(png);
  if (!ok) {
    Error e = errorf("write %s: %s", path.c_str(), err ? err->message : g_strerror(errno));
    if (err) g_error_free(err);
    return e;
  }
  return path;
}

#ifdef CALVENTA_HAVE_APPINDICATOR

namespace {

constexpr auto kRegisterWait = std::chrono::seconds(5);

bool watcherOnBus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  gboolean has = FALSE;
  g_variant_get(reply, "(b)", &has);
  g_variant_unref(reply);
  return has;
}

// Main thread: an XEmbed tray (what the indicator falls back to) is on the display.
bool xembedTrayOnDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = gdk_x11_display_get_xdisplay(display);
  GdkScreen* screen = gdk_display_get_default_screen(display);
  std::string name = strprintf("_NET_SYSTEM_TRAY_S%d", gdk_x11_screen_get_screen_number(screen));
  return XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != 0;
}

class AppIndicatorTray final : public TrayIcon {
 public:
  ~AppIndicatorTray() override { (void)Stop(); }

  // From any thread but the GTK main thread: waits for the host's answer.
  Status Start(const std::string& tooltip, std::shared_ptr<TrayQueue> events) override {
    {
      std::lock_guard lock(mu_);
      if (started_) return Error("tray icon: already started");
      started_ = true;
      events_ = std::move(events);
    }
    auto icon = MaterializeTrayIcon();
    if (!icon) debugPrintf("tray icon file: %s; using the theme's icon", icon.message().c_str());
    bool watcher = watcherOnBus();
    bool xembed = false;
    bool ran = RunOnGtkThread([&] {
      create(tooltip, icon ? std::optional<std::string>(*icon) : std::nullopt);
      xembed = xembedTrayOnDisplay();
    });
    if (!ran) return finishFailed(Error("tray icon: the GTK main loop is not running"));
    if (watcher) {
      std::unique_lock lock(mu_);
      if (cv_.wait_for(lock, kRegisterWait, [&] { return connected_; })) return Status::Ok();
    }
    if (xembed) return Status::Ok();
    return finishFailed(Error(
        "tray icon: no tray host (no StatusNotifierWatcher on the session bus, no system tray on the display)"));
  }

  Status Stop() override {
    std::shared_ptr<TrayQueue> events;
    {
      std::lock_guard lock(mu_);
      if (stopped_ || !started_) return Status::Ok();
      stopped_ = true;
      events = events_;
    }
    // Without the main loop (the process is ending) the objects go with it.
    RunOnGtkThread([this] { destroy(); });
    if (events) events->close();
    return Status::Ok();
  }

 private:
  Status finishFailed(Error e) {
    (void)Stop();
    return e;
  }

  // Main thread.
  void create(const std::string& tooltip, const std::optional<std::string>& iconPath) {
    std::string dir = iconPath ? iconPath->substr(0, iconPath->rfind('/')) : std::string();
    const char* themed = kThemedIcons[1];
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kThemedIcons[0])) themed = kThemedIcons[0];
    indicator_ = app_indicator_new_with_path("calventa", iconPath ? kIconName : themed,
                                             APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                             iconPath ? dir.c_str() : nullptr);
    app_indicator_set_title(indicator_, tooltip.c_str());
    g_signal_connect(indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                     G_CALLBACK(+[](AppIndicator*, gboolean connected, gpointer self) {
                       static_cast<AppIndicatorTray*>(self)->onConnection(connected);
                     }),
                     this);
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    for (const auto& entry : kTrayMenu) {
      GtkWidget* item = entry.command ? gtk_menu_item_new_with_label(entry.label)
                                      : gtk_separator_menu_item_new();
      if (entry.command) {
        g_object_set_data(G_OBJECT(item), "calventa-command", GINT_TO_POINTER(entry.command));
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer self) {
                           int command = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "calventa-command"));
                           static_cast<AppIndicatorTray*>(self)->onCommand(command);
                         }),
                         this);
        // Hosts that report a middle click open the application with it.
        if (entry.command == 1001) openItem_ = item;
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    }
    gtk_widget_show_all(menu_);
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    if (openItem_) app_indicator_set_secondary_activate_target(indicator_, openItem_);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  }

  // Main thread.
  void destroy() {
    if (indicator_) {
      g_signal_handlers_disconnect_by_data(indicator_, this);
      app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator_);
      indicator_ = nullptr;
    }
    if (menu_) {
      gtk_widget_destroy(menu_);
      g_object_unref(menu_);
      menu_ = nullptr;
    }
  }

  // Main thread. The indicator registers again by itself when a host comes back.
  void onConnection(gboolean connected) {
    debugPrintf("tray host %s", connected ? "connected" : "gone");
    {
      std::lock_guard lock(mu_);
      connected_ = connected;
    }
    cv_.notify_all();
  }

  void onCommand(int command) {
    auto type = trayEventForCommand(command);
    if (!type) return;
    std::shared_ptr<TrayQueue> events;
    {
      std::lock_guard lock(mu_);
      events = events_;
    }
    // Offered without waiting: a full queue drops the event.
    if (events && !events->tryPush(TrayEvent{*type})) debugPrintf("tray event dropped: %s", type->c_str());
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool started_ = false, stopped_ = false, connected_ = false;
  std::shared_ptr<TrayQueue> events_;
  // Main thread only.
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkWidget* openItem_ = nullptr;
};

}  // namespace

std::shared_ptr<TrayIcon> NewLinuxTray() { return std::make_shared<AppIndicatorTray>(); }

#else

std::shared_ptr<TrayIcon> NewLinuxTray() { return std::make_shared<UnsupportedTray>(); }

#endif

}  // namespace calventa::platform
