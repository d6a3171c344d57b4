#include "platform/linux/color_scheme_linux.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cctype>
#include <string>

namespace calventa::platform {

ColorScheme colorSchemeFromPortal(uint32_t value) {
  if (value == 1) return ColorScheme::Dark;
  if (value == 2) return ColorScheme::Light;
  return ColorScheme::NoPreference;
}

ColorScheme colorSchemeFromGSettings(std::string_view value) {
  if (value == "prefer-dark") return ColorScheme::Dark;
  if (value == "prefer-light") return ColorScheme::Light;
  return ColorScheme::NoPreference;
}

bool themeNameIsDark(std::string_view name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("dark") != std::string::npos;
}

bool desktopPrefersDark(std::optional<ColorScheme> portal, std::optional<ColorScheme> gsettings,
                        std::string_view themeName) {
  for (auto source : {portal, gsettings})
    if (source && *source != ColorScheme::NoPreference) return *source == ColorScheme::Dark;
  return themeNameIsDark(themeName);
}

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";

// Lives as long as the process: GTK's settings and the signals hold it.
struct Follower {
  std::optional<ColorScheme> portal;
  GSettings* gsettings = nullptr;
  bool applying = false;
};

// The themeName GTK would use without our preference; the dark variant it
// picks for prefer-dark does not change the name.
std::string currentThemeName() {
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

void apply(Follower* f) {
  if (f->applying) return;
  std::optional<ColorScheme> fromGSettings;
  if (f->gsettings) {
    gchar* value = g_settings_get_string(f->gsettings, kColorSchemeKey);
    fromGSettings = colorSchemeFromGSettings(value ? value : "");
    g_free(value);
  }
  gboolean dark = desktopPrefersDark(f->portal, fromGSettings, currentThemeName()) ? TRUE : FALSE;
  gboolean now = FALSE;
  GtkSettings* settings = gtk_settings_get_default();
  g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
  if (now == dark) return;
  f->applying = true;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  f->applying = false;
}

// Read answers v (older portals wrap it once more); ReadOne's is the value.
std::optional<uint32_t> unwrapUint32(GVariant* value) {
  GVariant* v = g_variant_ref(value);
  while (v && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(v);
    g_variant_unref(v);
    v = inner;
  }
  std::optional<uint32_t> out;
  if (v && g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(v);
  if (v) g_variant_unref(v);
  return out;
}

void onPortalChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, gpointer data) {
  auto* f = static_cast<Follower*>(data);
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  if (g_strcmp0(ns, kAppearance) == 0 && g_strcmp0(key, kColorSchemeKey) == 0) {
    if (auto n = unwrapUint32(value)) {
      f->portal = colorSchemeFromPortal(*n);
      apply(f);
    }
  }
  if (value) g_variant_unref(value);
}

void onPortalRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto* f = static_cast<Follower*>(data);
  GDBusConnection* bus = G_DBUS_CONNECTION(source);
  GVariant* reply = g_dbus_connection_call_finish(bus, result, nullptr);
  if (!reply) {
    g_object_unref(bus);
    return;  // no portal, or it lacks the appearance setting: GSettings decides
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  if (auto n = unwrapUint32(value)) {
    f->portal = colorSchemeFromPortal(*n);
    g_dbus_connection_signal_subscribe(bus, kPortalName, kPortalSettings, "SettingChanged", kPortalPath,
                                       kAppearance, G_DBUS_SIGNAL_FLAGS_NONE, onPortalChanged, f, nullptr);
    apply(f);
  }
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  g_object_unref(bus);  // the subscription keeps its own reference
}

void onSessionBus(GObject*, GAsyncResult* result, gpointer data) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;
  g_dbus_connection_call(bus, kPortalName, kPortalPath, kPortalSettings, "Read",
                         g_variant_new("(ss)", kAppearance, kColorSchemeKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, onPortalRead, data);
}

void onGSettingsChanged(GSettings*, const gchar*, gpointer data) { apply(static_cast<Follower*>(data)); }

void onThemeChanged(GObject*, GParamSpec*, gpointer data) { apply(static_cast<Follower*>(data)); }

}  // namespace

void FollowDesktopColorScheme() {
  auto* f = new Follower();
  GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      schemas ? g_settings_schema_source_lookup(schemas, kInterfaceSchema, TRUE) : nullptr;
  if (schema) {
    if (g_settings_schema_has_key(schema, kColorSchemeKey)) {
      f->gsettings = g_settings_new(kInterfaceSchema);
      g_signal_connect(f->gsettings, "changed::color-scheme", G_CALLBACK(onGSettingsChanged), f);
    }
    g_settings_schema_unref(schema);
  }
  g_signal_connect(gtk_settings_get_default(), "notify::gtk-theme-name", G_CALLBACK(onThemeChanged), f);
  apply(f);
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) g_bus_get(G_BUS_TYPE_SESSION, nullptr, onSessionBus, f);
}

}  // namespace calventa::platform
