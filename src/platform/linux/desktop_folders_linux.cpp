// The folders of the desktop inventory on a freedesktop system.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdlib>

#include "common/strings.h"
#include "platform/linux/inventory_linux.h"

namespace calventa::platform {

namespace {

std::string absoluteOrEmpty(const char* p) {
  if (!p || p[0] != '/') return std::string();
  return p;
}

std::string joined(const std::string& dir, const char* name) {
  return dir.empty() ? std::string() : dir + "/" + name;
}

// The schema that holds the desktop's favourite applications, if this
// desktop keeps such a list.
const char* favouritesSchema() {
  const char* current = std::getenv("XDG_CURRENT_DESKTOP");
  for (const auto& d : splitString(current ? current : "", ':')) {
    if (d == "X-Cinnamon") return "org.cinnamon";
    if (d == "GNOME" || d == "Unity" || d == "ubuntu" || d == "Budgie" || d == "Pantheon")
      return "org.gnome.shell";
  }
  return nullptr;
}

std::vector<std::string> favouriteApplicationFiles() {
  std::vector<std::string> files;
  const char* id = favouritesSchema();
  if (!id) return files;
  GSettingsSchemaSource* src = g_settings_schema_source_get_default();
  if (!src) return files;
  GSettingsSchema* schema = g_settings_schema_source_lookup(src, id, TRUE);
  if (!schema) return files;
  if (g_settings_schema_has_key(schema, "favorite-apps")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    gchar** apps = g_settings_get_strv(settings, "favorite-apps");
    for (gchar** a = apps; a && *a; ++a) {
      GDesktopAppInfo* info = g_desktop_app_info_new(*a);
      if (!info) continue;
      if (const char* file = g_desktop_app_info_get_filename(info)) files.emplace_back(file);
      g_object_unref(info);
    }
    g_strfreev(apps);
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return files;
}

}  // namespace

InventoryFolders ResolveLinuxInventoryFolders() {
  InventoryFolders f;
  f.home = absoluteOrEmpty(g_get_home_dir());
  // user-dirs.dirs may have changed since GLib first read it.
  g_reload_user_special_dirs_cache();
  f.userDesktop = absoluteOrEmpty(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
  if (f.userDesktop.empty()) f.userDesktop = joined(f.home, "Desktop");
  const char* pub = std::getenv("PUBLIC");
  f.publicDesktop = joined(absoluteOrEmpty(pub), "Desktop");
  f.favouriteApplicationFiles = favouriteApplicationFiles();
  f.userApplicationMenuDir = joined(absoluteOrEmpty(g_get_user_data_dir()), "applications");
  for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d) {
    std::string root = joined(absoluteOrEmpty(*d), "applications");
    if (!root.empty()) f.systemApplicationMenuDirs.push_back(root);
  }
  return f;
}

}  // namespace calventa::platform
