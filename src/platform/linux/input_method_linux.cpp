#include "platform/linux/input_method_linux.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "common/debug_log.h"

namespace calventa::platform {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The server an "@im=NAME" modifier names, or "" without one.
std::string_view ximServer(std::string_view xmodifiers) {
  const auto at = xmodifiers.find("@im=");
  if (at == std::string_view::npos) return {};
  std::string_view name = xmodifiers.substr(at + 4);
  name = name.substr(0, name.find('@'));
  name = trimmed(name);
  return name == "none" ? std::string_view{} : name;
}

}  // namespace

std::string InputMethodModuleFor(std::string_view gtkImModuleEnv, std::string_view imModuleSetting,
                                 std::string_view xmodifiers) {
  if (!trimmed(gtkImModuleEnv).empty() || !trimmed(imModuleSetting).empty()) return {};
  if (!ximServer(xmodifiers).empty()) return {};
  return "gtk-im-context-simple";
}

void AvoidLocaleInputMethodFallback() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  gchar* current = nullptr;
  g_object_get(settings, "gtk-im-module", &current, nullptr);
  const char* env = std::getenv("GTK_IM_MODULE");
  const char* modifiers = std::getenv("XMODIFIERS");
  const std::string module =
      InputMethodModuleFor(env ? env : "", current ? current : "", modifiers ? modifiers : "");
  g_free(current);
  if (module.empty()) return;
  g_object_set(settings, "gtk-im-module", module.c_str(), nullptr);
  debugPrintf("input method: %s, none was named", module.c_str());
}

}  // namespace calventa::platform
