// calventactl state: the state a shell process would build at start.
#include "app/app.h"
#include "app/launch_profile.h"
#include "commands.h"

namespace {

int runState(const std::vector<std::string>& args) {
  if (!args.empty()) return calventactl::fail("state takes no arguments");
  using namespace calventa;
  app::LaunchProfile profile = app::launchProfileFor({});
  app::AppOptions options{profile.mode, profile.showWindowOnStart,
                          app::envFlag(processEnvironment(), "CALVENTA_KEEP_DESKTOP_ICONS")};
  auto controller = app::NewApp(app::kDefaultBaseMetrics, options, app::DefaultAppDeps());
  nlohmann::ordered_json state = controller->GetState();
  calventactl::printLine(state.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  return 0;
}

calventactl::CommandRegistration reg("state", "state", runState);

}  // namespace
