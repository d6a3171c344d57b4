#include "app/launch_profile.h"

#include "common/strings.h"

namespace calventa::app {

bool envFlag(const Environment& env, const char* name) {
  auto v = env.get(name);
  if (!v) return false;
  std::string t = trimSpace(*v);
  return t == "1" || t == "ON" || t == "on" || t == "YES" || t == "yes" || t == "TRUE" ||
         t == "true";
}

bool showWindowOnStart(const Environment& env) {
  if (envFlag(env, "CALVENTA_START_HIDDEN")) return false;
  return envFlag(env, "CALVENTA_DEBUG_SHOW");
}

LaunchProfile launchProfileFor(const std::vector<std::string>& args, const Environment& env) {
  if (!args.empty() && equalFoldAscii(trimSpace(args[0]), "settings")) {
    return LaunchProfile{AppMode::Settings, "Calventa Settings", "Calventa.Settings.Singleton",
                         "CalventaSettingsWindow", true, false};
  }
  return LaunchProfile{AppMode::Shell, "Calventa", "Calventa.Shell.Singleton",
                       "CalventaShellWindow", showWindowOnStart(env), true};
}

LaunchProfile currentLaunchProfile(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return launchProfileFor(args);
}

}  // namespace calventa::app
