// calventactl state: the state of the running shell, asked over its instance
// channel. --computed prints the state a shell starting now would build,
// whether or not one runs.
#include "app/app.h"
#include "app/launch_profile.h"
#include "commands.h"
#include "common/strings.h"
#include "platform/platform.h"

namespace {

using nlohmann::ordered_json;

// A desktop of many files makes a state of many megabytes.
constexpr size_t kStateReplyLimit = size_t{256} << 20;

void printState(const ordered_json& state) {
  calventactl::printLine(state.dump(2, ' ', false, ordered_json::error_handler_t::replace));
}

int computedState() {
  using namespace calventa;
  app::LaunchProfile profile = app::launchProfileFor({});
  app::AppOptions options{profile.mode, profile.showWindowOnStart,
                          app::envFlag(processEnvironment(), "CALVENTA_KEEP_DESKTOP_ICONS")};
  auto controller = app::NewApp(app::kDefaultBaseMetrics, options, app::DefaultAppDeps());
  printState(controller->GetState());
  return 0;
}

int runState(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--computed") return computedState();
  if (!args.empty()) return calventactl::fail("state takes no arguments but --computed");
  using namespace calventa;
  auto instances = platform::MakeDefaultPlatform().instances;
  if (!instances) return calventactl::fail("this build has no instance channel");
  auto reply = instances->send(app::kShellWindowClass, "state", std::chrono::seconds(30), kStateReplyLimit);
  if (!reply)
    return calventactl::fail("no running shell process (" + reply.message() +
                             "); state --computed prints the state a new one would start with");
  if (!startsWith(*reply, "ok ")) {
    std::string text = startsWith(*reply, "error: ") ? reply->substr(7) : *reply;
    return calventactl::fail("state: " + text);
  }
  auto state = ordered_json::parse(reply->substr(3), nullptr, false);
  if (state.is_discarded()) return calventactl::fail("state: the shell's answer is not JSON");
  printState(state);
  return 0;
}

calventactl::CommandRegistration reg("state", "state [--computed]", runState);

}  // namespace
