// GLib's own list of the applications a menu shows: one line per entry,
// its file and its name, tab-separated. The inventory's list is compared
// with this one.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdio>

int main() {
  GList* all = g_app_info_get_all();
  for (GList* l = all; l; l = l->next) {
    GAppInfo* app = G_APP_INFO(l->data);
    if (!g_app_info_should_show(app) || !G_IS_DESKTOP_APP_INFO(app)) continue;
    const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app));
    std::printf("%s\t%s\n", file ? file : "", g_app_info_get_name(app));
  }
  g_list_free_full(all, g_object_unref);
  return 0;
}
