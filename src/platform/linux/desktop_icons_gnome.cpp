// GNOME Shell's desktop-icons extension, switched through the shell's
// extension interface; the extension lists the shell rewrites are put back.
#include <gio/gio.h>

#include <chrono>
#include <optional>
#include <thread>

#include "common/strings.h"
#include "platform/linux/desktop_icons_backends.h"
#include "platform/linux/gobject_ptr.h"

namespace calventa::platform {

namespace {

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
    if (!GSettingsKeyAvailable(kShellSchema, key)) continue;
    GPtr<GSettings> settings(g_settings_new(kShellSchema));
    GVariant* v = g_settings_get_value(settings.get(), key);
    GVariant* user = g_settings_get_user_value(settings.get(), key);
    lists[key] = {{"value", GVariantText(v)}, {"userSet", user != nullptr}};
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
    if (!GSettingsKeyAvailable(kShellSchema, key)) continue;
    if (saved.value("userSet", true) == false) {
      if (Status st = ResetGSettingsKey(kShellSchema, key); !st) return st;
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
    Status st = WriteGSettingsKey(kShellSchema, key, v);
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
