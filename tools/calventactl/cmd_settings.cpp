// calventactl settings: the settings as both processes load them.
#include <cstdio>

#include "app/app_settings.h"
#include "commands.h"
#include "locale/locale.h"

namespace {

int runSettings(const std::vector<std::string>& args) {
  // "settings open" asks the running shell to open the settings window.
  if (args.size() == 1 && args[0] == "open") return calventactl::askShell("settings");
  if (!args.empty()) return calventactl::fail("usage: settings [open]");
  using namespace calventa;
  app::LoadedSettings loaded = app::loadAppSettingsFile(processEnvironment());
  // What the program falls back to is shown, but never silently: exit 0 as
  // the program keeps working, with the reason on stderr.
  if (!loaded.problem.ok())
    std::fprintf(stderr, "calventactl: warning: %s (defaults shown instead)\n",
                 loaded.problem.message().c_str());
  // Loading already normalised the record; encoding keeps it as loaded.
  nlohmann::ordered_json j = loaded.settings;
  calventactl::printLine(j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  return 0;
}

calventactl::CommandRegistration reg("settings", "settings [open]", runSettings);

}  // namespace
