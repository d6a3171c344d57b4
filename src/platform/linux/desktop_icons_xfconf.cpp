// Xfce's desktop icons: /desktop-icons/style of the xfce4-desktop channel
// (0 none, 1 minimized windows, 2 files and launchers; absent means 2).
#include <gio/gio.h>

#include "common/strings.h"
#include "platform/linux/desktop_icons_backends.h"

namespace calventa::platform {

namespace {

constexpr const char* kChannel = "xfce4-desktop";
constexpr const char* kProperty = "/desktop-icons/style";
constexpr int kCallTimeoutMs = 3000;

struct VariantDeleter {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

Error dbusError(const char* what, GError* err) {
  Error e = errorf("xfconf %s: %s", what, err ? err->message : "no answer");
  if (err) g_error_free(err);
  return e;
}

Result<GDBusConnection*> sessionBus() {
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus) return dbusError("session bus", err);
  return bus;
}

Result<VariantPtr> call(const char* method, GVariant* args, const char* replyType) {
  auto bus = sessionBus();
  if (!bus) {
    if (args) g_variant_unref(g_variant_ref_sink(args));
    return bus.error();
  }
  GError* err = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      *bus, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", method, args,
      replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      nullptr, &err);
  g_object_unref(*bus);
  if (!reply) return dbusError(method, err);
  return VariantPtr(reply);
}

// The value now; nothing when the property is not set.
Result<std::optional<VariantPtr>> readStyle() {
  auto exists = call("PropertyExists", g_variant_new("(ss)", kChannel, kProperty), "(b)");
  if (!exists) return exists.error();
  gboolean present = FALSE;
  g_variant_get(exists->get(), "(b)", &present);
  if (!present) return std::optional<VariantPtr>();
  auto reply = call("GetProperty", g_variant_new("(ss)", kChannel, kProperty), "(v)");
  if (!reply) return reply.error();
  GVariant* value = nullptr;
  g_variant_get(reply->get(), "(v)", &value);
  return std::optional<VariantPtr>(VariantPtr(value));
}

Result<int64_t> styleNumber(GVariant* v) {
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) return int64_t{g_variant_get_int32(v)};
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) return int64_t{g_variant_get_uint32(v)};
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT64)) return int64_t{g_variant_get_int64(v)};
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT64))
    return static_cast<int64_t>(g_variant_get_uint64(v));
  return errorf("xfconf: %s has an unexpected type %s", kProperty, g_variant_get_type_string(v));
}

std::string printed(GVariant* v) {
  gchar* text = g_variant_print(v, TRUE);
  std::string s(text);
  g_free(text);
  return s;
}

// Writes the value (or removes the property), then reads it back.
Status writeStyle(GVariant* value /* floating or null */) {
  std::string want = value ? printed(value) : "";
  if (value) {
    auto done = call("SetProperty", g_variant_new("(ssv)", kChannel, kProperty, value), nullptr);
    if (!done) return done.error();
  } else {
    auto done = call("ResetProperty", g_variant_new("(ssb)", kChannel, kProperty, FALSE), nullptr);
    if (!done) return done.error();
  }
  auto now = readStyle();
  if (!now) return now.error().wrap("xfconf read-back");
  std::string got = now->has_value() ? printed((*now)->get()) : "";
  if (got != want)
    return errorf("xfconf: %s is %s after writing %s", kProperty,
                  got.empty() ? "unset" : got.c_str(), want.empty() ? "unset" : want.c_str());
  return Status::Ok();
}

class XfconfDesktopIcons final : public DesktopIcons {
 public:
  Result<bool> Visible() override {
    auto style = readStyle();
    if (!style) return style.error();
    if (!style->has_value()) return true;
    auto n = styleNumber((*style)->get());
    if (!n) return n.error();
    return *n != 0;
  }

  Status SetVisible(bool visible) override {
    auto style = readStyle();
    if (!style) return style.error();
    // Keep the property's own integer type.
    bool unsignedType = style->has_value() && g_variant_is_of_type((*style)->get(), G_VARIANT_TYPE_UINT32);
    int32_t value = 0;
    if (visible) {
      if (style->has_value()) {
        auto n = styleNumber((*style)->get());
        if (n && *n != 0) return Status::Ok();
      }
      value = 2;
    }
    return writeStyle(unsignedType ? g_variant_new_uint32(static_cast<uint32_t>(value))
                                   : g_variant_new_int32(value));
  }

  Result<std::string> CurrentSetting() override {
    auto style = readStyle();
    if (!style) return style.error();
    nlohmann::json j{{"backend", "xfconf"}, {"channel", kChannel}, {"property", kProperty}};
    j["value"] = style->has_value() ? nlohmann::json(printed((*style)->get())) : nlohmann::json();
    return j.dump();
  }

  Status RestoreSetting(const std::string& setting) override {
    auto j = nlohmann::json::parse(setting, nullptr, false);
    return RestoreDesktopIconSetting(j);
  }
};

}  // namespace

Status RestoreXfconfSetting(const nlohmann::json& j) {
  if (j.value("channel", "") != kChannel || j.value("property", "") != kProperty)
    return Error("xfconf: the setting names another property");
  if (!j.contains("value") || j["value"].is_null()) return writeStyle(nullptr);
  if (!j["value"].is_string()) return Error("xfconf: malformed setting");
  GError* err = nullptr;
  GVariant* v = g_variant_parse(nullptr, j["value"].get<std::string>().c_str(), nullptr, nullptr, &err);
  if (!v) return dbusError("setting", err);
  if (!styleNumber(v)) {
    g_variant_unref(v);
    return Error("xfconf: the saved style is not a number");
  }
  Status st = writeStyle(v);  // takes its own reference of a non-floating value
  g_variant_unref(v);
  return st;
}

std::unique_ptr<DesktopIcons> NewXfconfDesktopIcons() { return std::make_unique<XfconfDesktopIcons>(); }

}  // namespace calventa::platform
