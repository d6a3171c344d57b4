// Desktop icons switched by a GSettings key (MATE, Cinnamon's Nemo, the old
// GNOME file-manager desktop), and the GSettings helpers the backends share.
#include <gio/gio.h>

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
    if (!layout_) return WriteGSettingsKey(schema_, key_, g_variant_new_boolean(visible));
    if (visible) {
      auto now = Visible();
      if (now && *now) return Status::Ok();
    }
    return WriteGSettingsKey(schema_, key_, g_variant_new_string(visible ? kNemoShown : kNemoHidden));
  }

  Result<std::string> CurrentSetting() override {
    GPtr<GSettings> settings(g_settings_new(schema_.c_str()));
    GVariant* v = g_settings_get_value(settings.get(), key_.c_str());
    // A key at its default is reset afterwards, not written: the default may
    // change with the desktop's next version.
    GVariant* user = g_settings_get_user_value(settings.get(), key_.c_str());
    nlohmann::json j{{"backend", "gsettings"}, {"schema", schema_}, {"key", key_},
                     {"value", GVariantText(v)}, {"userSet", user != nullptr}};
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

}  // namespace

// The key's schema is installed and has the key.
bool GSettingsKeyAvailable(const std::string& schema, const std::string& key) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* s = g_settings_schema_source_lookup(source, schema.c_str(), TRUE);
  if (!s) return false;
  bool has = g_settings_schema_has_key(s, key.c_str());
  g_settings_schema_unref(s);
  return has;
}

std::string GVariantText(GVariant* v) {
  gchar* text = g_variant_print(v, FALSE);
  std::string s(text);
  g_free(text);
  return s;
}

// Writes the value, waits for the backend, then reads it back fresh.
Status WriteGSettingsKey(const std::string& schema, const std::string& key, GVariant* value) {
  std::string want = GVariantText(value);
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
  std::string got = GVariantText(now);
  g_variant_unref(now);
  if (got != want)
    return errorf("%s %s is %s after writing %s", schema.c_str(), key.c_str(), got.c_str(), want.c_str());
  return Status::Ok();
}

// Back to the schema's default (the user's value removed), then checked.
Status ResetGSettingsKey(const std::string& schema, const std::string& key) {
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
  std::string got = GVariantText(user);
  g_variant_unref(user);
  return errorf("%s %s is still %s after a reset", schema.c_str(), key.c_str(), got.c_str());
}

std::unique_ptr<DesktopIcons> NewGSettingsDesktopIcons(const std::string& schema, const std::string& key) {
  if (!known(schema, key) || !GSettingsKeyAvailable(schema, key)) return nullptr;
  return std::make_unique<GSettingsDesktopIcons>(schema, key);
}

Status RestoreGSettingsSetting(const nlohmann::json& j) {
  std::string schema = j.value("schema", ""), key = j.value("key", "");
  if (!known(schema, key)) return Error("gsettings: the setting names an unknown key");
  if (!GSettingsKeyAvailable(schema, key)) return errorf("gsettings: %s %s is not installed", schema.c_str(), key.c_str());
  if (!j.contains("value") || !j["value"].is_string()) return Error("gsettings: malformed setting");
  // Settings saved before "userSet" was kept are written back as they were.
  if (j.contains("userSet") && j["userSet"].is_boolean() && !j["userSet"].get<bool>())
    return ResetGSettingsKey(schema, key);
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
  Status st = WriteGSettingsKey(schema, key, v);
  g_variant_unref(v);
  return st;
}

}  // namespace calventa::platform
