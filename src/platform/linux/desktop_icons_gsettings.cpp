// Desktop icons switched by a GSettings key (MATE, Cinnamon's Nemo, the old
// GNOME file-manager desktop) or by GNOME Shell's desktop-icons extension.
#include <gio/gio.h>

#include <chrono>
#include <thread>

#include "common/strings.h"
#include "platform/linux/desktop_icons_backends.h"
#include "platform/linux/gobject_ptr.h"

namespace calventa::platform {

namespace {

struct KnownKey {
  const char* schema;
  const char* key;
};
// The only keys a saved setting may name.
constexpr KnownKey kKnownKeys[] = {{"org.gnome.desktop.background", "show-desktop-icons"},
                                   {"org.mate.background", "show-desktop-icons"},
                                   {"org.nemo.desktop", "show-desktop-icons"},
                                   {"org.nemo.desktop", "desktop-layout"}};
constexpr const char* kNemoHidden = "false::false";
constexpr const char* kNemoShown = "true::false";

bool known(const std::string& schema, const std::string& key) {
  for (const auto& k : kKnownKeys)
    if (schema == k.schema && key == k.key) return true;
  return false;
}

// The key's schema is installed and has the key.
bool available(const std::string& schema, const std::string& key) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* s = g_settings_schema_source_lookup(source, schema.c_str(), TRUE);
  if (!s) return false;
  bool has = g_settings_schema_has_key(s, key.c_str());
  g_settings_schema_unref(s);
  return has;
}

std::string printed(GVariant* v) {
  gchar* text = g_variant_print(v, FALSE);
  std::string s(text);
  g_free(text);
  return s;
}

// Writes the value, waits for the backend, then reads it back fresh.
Status writeKey(const std::string& schema, const std::string& key, GVariant* value /* floating */) {
  std::string want = printed(value);
  {
    GPtr<GSettings> settings(g_settings_new(schema.c_str()));
    if (!g_settings_is_writable(settings.get(), key.c_str())) {
      g_variant_unref(g_variant_ref_sink(value));
      return errorf("%s %s is not writable", schema.c_str(), key.c_str());
    }
    if (!g_settings_set_value(settings.get(), key.c_str(), value))
      return errorf("%s %s refused %s", schema.c_str(), key.c_str(), want.c_str());
  }
  g_settings_sync();
  GPtr<GSettings> fresh(g_settings_new(schema.c_str()));
  GVariant* now = g_settings_get_value(fresh.get(), key.c_str());
  std::string got = printed(now);
  g_variant_unref(now);
  if (got != want)
    return errorf("%s %s is %s after writing %s", schema.c_str(), key.c_str(), got.c_str(), want.c_str());
  return Status::Ok();
}

// Back to the schema's default (the user's value removed), then checked.
Status resetKey(const std::string& schema, const std::string& key) {
  {
    GPtr<GSettings> settings(g_settings_new(schema.c_str()));
    if (!g_settings_is_writable(settings.get(), key.c_str()))
      return errorf("%s %s is not writable", schema.c_str(), key.c_str());
    g_settings_reset(settings.get(), key.c_str());
  }
  g_settings_sync();
  GPtr<GSettings> fresh(g_settings_new(schema.c_str()));
  GVariant* user = g_settings_get_user_value(fresh.get(), key.c_str());
  if (!user) return Status::Ok();
  std::string got = printed(user);
  g_variant_unref(user);
  return errorf("%s %s is still %s after a reset", schema.c_str(), key.c_str(), got.c_str());
}

class GSettingsDesktopIcons final : public DesktopIcons {
 public:
  GSettingsDesktopIcons(std::string schema, std::string key)
      : schema_(std::move(schema)), key_(std::move(key)), layout_(key_ == "desktop-layout") {}

  Result<bool> Visible() override {
    GPtr<GSettings> settings(g_settings_new(schema_.c_str()));
    if (layout_) {
      gchar* v = g_settings_get_string(settings.get(), key_.c_str());
      bool visible = std::string(v) != kNemoHidden;
      g_free(v);
      return visible;
    }
    return g_settings_get_boolean(settings.get(), key_.c_str()) != FALSE;
  }

  Status SetVisible(bool visible) override {
    if (!layout_) return writeKey(schema_, key_, g_variant_new_boolean(visible));
    if (visible) {
      auto now = Visible();
      if (now && *now) return Status::Ok();
    }
    return writeKey(schema_, key_, g_variant_new_string(visible ? kNemoShown : kNemoHidden));
  }

  Result<std::string> CurrentSetting() override {
    GPtr<GSettings> settings(g_settings_new(schema_.c_str()));
    GVariant* v = g_settings_get_value(settings.get(), key_.c_str());
    // A key at its default is reset afterwards, not written: the default may
    // change with the desktop's next version.
    GVariant* user = g_settings_get_user_value(settings.get(), key_.c_str());
    nlohmann::json j{{"backend", "gsettings"}, {"schema", schema_}, {"key", key_},
                     {"value", printed(v)}, {"userSet", user != nullptr}};
    if (user) g_variant_unref(user);
    g_variant_unref(v);
    return j.dump();
  }

  Status RestoreSetting(const std::string& setting) override {
    return RestoreDesktopIconSetting(nlohmann::json::parse(setting, nullptr, false));
  }

 private:
  std::string schema_, key_;
  bool layout_;
};

// ---- GNOME Shell's desktop-icons extension ----

constexpr const char* kExtensionUuids[] = {"ding@rastersoft.com", "gtk4-ding@smedius.gitlab.com",
                                           "desktop-icons@csoriano"};
constexpr int kCallTimeoutMs = 3000;
constexpr double kExtensionActive = 1;  // ENABLED / ACTIVE

Result<GVariant*> shellCall(const char* method, const std::string& uuid, const char* replyType) {
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus) {
    Error e = errorf("session bus: %s", err->message);
    g_error_free(err);
    return e;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.gnome.Shell.Extensions", "/org/gnome/Shell/Extensions", "org.gnome.Shell.Extensions",
      method, g_variant_new("(s)", uuid.c_str()), G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, &err);
  g_object_unref(bus);
  if (!reply) {
    Error e = errorf("gnome shell extensions %s: %s", method, err->message);
    g_error_free(err);
    return e;
  }
  return reply;
}

// Nothing when the extension is not installed.
Result<std::optional<bool>> extensionActive(const std::string& uuid) {
  auto reply = shellCall("GetExtensionInfo", uuid, "(a{sv})");
  if (!reply) return reply.error();
  GVariant* info = g_variant_get_child_value(*reply, 0);
  std::optional<bool> active;
  double state = 0;
  if (g_variant_n_children(info) > 0 && g_variant_lookup(info, "state", "d", &state))
    active = state == kExtensionActive;
  g_variant_unref(info);
  g_variant_unref(*reply);
  return active;
}

Status switchExtension(const std::string& uuid, bool on) {
  auto reply = shellCall(on ? "EnableExtension" : "DisableExtension", uuid, "(b)");
  if (!reply) return reply.error();
  g_variant_unref(*reply);
  // The shell switches it in its own time; wait for it, briefly.
  for (int i = 0; i < 30; i++) {
    auto now = extensionActive(uuid);
    if (!now) return now.error();
    if (now->has_value() && **now == on) return Status::Ok();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return errorf("the extension %s did not become %s", uuid.c_str(), on ? "active" : "inactive");
}

// The shell rewrites (and reorders) these lists when it switches an
// extension; they are put back as they were.
constexpr const char* kShellSchema = "org.gnome.shell";
constexpr const char* kExtensionLists[] = {"enabled-extensions", "disabled-extensions"};

nlohmann::json extensionLists() {
  nlohmann::json lists = nlohmann::json::object();
  for (const char* key : kExtensionLists) {
    if (!available(kShellSchema, key)) continue;
    GPtr<GSettings> settings(g_settings_new(kShellSchema));
    GVariant* v = g_settings_get_value(settings.get(), key);
    GVariant* user = g_settings_get_user_value(settings.get(), key);
    lists[key] = {{"value", printed(v)}, {"userSet", user != nullptr}};
    if (user) g_variant_unref(user);
    g_variant_unref(v);
  }
  return lists;
}

Status restoreExtensionLists(const nlohmann::json& lists) {
  if (!lists.is_object()) return Status::Ok();
  for (const char* key : kExtensionLists) {
    if (!lists.contains(key)) continue;
    const nlohmann::json& saved = lists[key];
    if (!saved.is_object() || !saved.contains("value") || !saved["value"].is_string())
      return Error("gnome shell extension: malformed setting");
    if (!available(kShellSchema, key)) continue;
    if (saved.value("userSet", true) == false) {
      if (Status st = resetKey(kShellSchema, key); !st) return st;
      continue;
    }
    GError* err = nullptr;
    GVariant* v = g_variant_parse(G_VARIANT_TYPE_STRING_ARRAY,
                                  saved["value"].get<std::string>().c_str(), nullptr, nullptr, &err);
    if (!v) {
      Error e = errorf("gnome shell extension: saved %s: %s", key, err->message);
      g_error_free(err);
      return e;
    }
    Status st = writeKey(kShellSchema, key, v);
    g_variant_unref(v);
    if (!st) return st;
  }
  return Status::Ok();
}

class GnomeExtensionDesktopIcons final : public DesktopIcons {
 public:
  explicit GnomeExtensionDesktopIcons(std::string uuid) : uuid_(std::move(uuid)) {}
  Result<bool> Visible() override {
    auto a = extensionActive(uuid_);
    if (!a) return a.error();
    if (!a->has_value()) return Error(kDesktopIconsNotFound);
    return **a;
  }
  Status SetVisible(bool visible) override { return switchExtension(uuid_, visible); }
  Result<std::string> CurrentSetting() override {
    auto v = Visible();
    if (!v) return v.error();
    return nlohmann::json{{"backend", "gnome-shell-extension"}, {"uuid", uuid_}, {"active", *v},
                          {"lists", extensionLists()}}
        .dump();
  }
  Status RestoreSetting(const std::string& setting) override {
    return RestoreDesktopIconSetting(nlohmann::json::parse(setting, nullptr, false));
  }

 private:
  std::string uuid_;
};

}  // namespace

std::unique_ptr<DesktopIcons> NewGSettingsDesktopIcons(const std::string& schema, const std::string& key) {
  if (!known(schema, key) || !available(schema, key)) return nullptr;
  return std::make_unique<GSettingsDesktopIcons>(schema, key);
}

Status RestoreGSettingsSetting(const nlohmann::json& j) {
  std::string schema = j.value("schema", ""), key = j.value("key", "");
  if (!known(schema, key)) return Error("gsettings: the setting names an unknown key");
  if (!available(schema, key)) return errorf("gsettings: %s %s is not installed", schema.c_str(), key.c_str());
  if (!j.contains("value") || !j["value"].is_string()) return Error("gsettings: malformed setting");
  // Settings saved before "userSet" was kept are written back as they were.
  if (j.contains("userSet") && j["userSet"].is_boolean() && !j["userSet"].get<bool>())
    return resetKey(schema, key);
  GPtr<GSettings> settings(g_settings_new(schema.c_str()));
  GVariant* current = g_settings_get_value(settings.get(), key.c_str());
  const GVariantType* type = g_variant_get_type(current);
  GError* err = nullptr;
  GVariant* v = g_variant_parse(type, j["value"].get<std::string>().c_str(), nullptr, nullptr, &err);
  g_variant_unref(current);
  if (!v) {
    Error e = errorf("gsettings: saved value: %s", err->message);
    g_error_free(err);
    return e;
  }
  Status st = writeKey(schema, key, v);
  g_variant_unref(v);
  return st;
}

std::unique_ptr<DesktopIcons> NewGnomeExtensionDesktopIcons() {
  for (const char* uuid : kExtensionUuids) {
    auto a = extensionActive(uuid);
    if (a && a->has_value()) return std::make_unique<GnomeExtensionDesktopIcons>(uuid);
  }
  return nullptr;
}

Status RestoreGnomeExtensionSetting(const nlohmann::json& j) {
  std::string uuid = j.value("uuid", "");
  bool isKnown = false;
  for (const char* u : kExtensionUuids) isKnown = isKnown || uuid == u;
  if (!isKnown || !j.contains("active") || !j["active"].is_boolean())
    return Error("gnome shell extension: malformed setting");
  if (Status st = switchExtension(uuid, j["active"].get<bool>()); !st) return st;
  return restoreExtensionLists(j.contains("lists") ? j["lists"] : nlohmann::json());
}

}  // namespace calventa::platform
