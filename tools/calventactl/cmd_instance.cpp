// calventactl expand | collapse | quit | settings: ask the running shell
// process over its instance channel (desktop shortcuts bind to these where a
// global key grab cannot work).
#include "app/app.h"
#include "commands.h"
#include "common/strings.h"
#include "platform/platform.h"

namespace calventactl {

int askShell(const std::string& message) {
  auto instances = calventa::platform::MakeDefaultPlatform().instances;
  if (!instances) return calventactl::fail("this build has no instance channel");
  auto reply = instances->send(calventa::app::kShellWindowClass, message, std::chrono::seconds(5));
  if (!reply) return calventactl::fail("no running shell process: " + reply.message());
  if (*reply != "ok") {
    std::string text = calventa::startsWith(*reply, "error: ") ? reply->substr(7) : *reply;
    return calventactl::fail(message + ": " + text);
  }
  return 0;
}

}  // namespace calventactl

namespace {

int ask(const std::string& message, const std::vector<std::string>& args) {
  if (!args.empty()) return calventactl::fail(message + " takes no arguments");
  return calventactl::askShell(message);
}

calventactl::CommandRegistration expand("expand", "expand",
                                        [](const auto& args) { return ask("expand", args); });
calventactl::CommandRegistration collapse("collapse", "collapse",
                                          [](const auto& args) { return ask("collapse", args); });
calventactl::CommandRegistration quit("quit", "quit", [](const auto& args) { return ask("quit", args); });

}  // namespace
