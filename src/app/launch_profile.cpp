#include "app/launch_profile.h"

#include <cstdlib>

#include "common/strings.h"

namespace calventa::app {

bool envFlag(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return false;
  std::string t = trimSpace(v);
  return t == "1" || t == "ON" || t == "on" || t == "YES" || t == "yes" || t == "TRUE" ||
         t == "true";
}

bool showWindowOnStart() {
  if (envFlag("CALVENTA_START_HIDDEN")) return false;
  return envFlag("CALVENTA_DEBUG_SHOW");
}

LaunchProfile launchProfileFor(const std::vector<std::string>& args) {
  if (!args.empty() && equalFoldAscii(trimSpace(args[0]), "settings")) {
    return LaunchProfile{"settings", "Calventa Settings", "Local\\Calventa.Settings.Singleton",
                         "CalventaSettingsWindow", true, false};
  }
  return LaunchProfile{"shell", "Calventa", "Local\\Calventa.Shell.Singleton",
                       "CalventaShellWindow", showWindowOnStart(), true};
}

LaunchProfile currentLaunchProfile(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return launchProfileFor(args);
}

void tuneRuntimeForLowMemory() {
  const char* v = std::getenv(kBrowserArgumentsVariable);
  if (!v || trimSpace(v).empty()) setenv(kBrowserArgumentsVariable, kDefaultBrowserArguments, 1);
}

}  // namespace calventa::app
