// calventactl hotkey TEXT: a binding as the settings page would store it.
#include <nlohmann/json.hpp>

#include "app/hotkey_binding.h"
#include "commands.h"

namespace {

int runHotkey(const std::vector<std::string>& args) {
  if (args.empty()) return calventactl::fail("usage: hotkey TEXT");
  // "hotkey ctrl + alt + k" without quotes arrives as several words.
  std::string text;
  for (size_t i = 0; i < args.size(); ++i) text += (i ? " " : "") + args[i];
  auto spec = calventa::app::parseGlobalHotkeyBinding(text);
  if (!spec) return calventactl::fail(spec.message());
  const auto& m = spec->chord.modifiers;
  nlohmann::ordered_json modifiers = nlohmann::ordered_json::array();
  if (m.ctrl) modifiers.push_back("Ctrl");
  if (m.alt) modifiers.push_back("Alt");
  if (m.shift) modifiers.push_back("Shift");
  nlohmann::ordered_json j = {
      {"binding", spec->display}, {"modifiers", modifiers}, {"key", spec->chord.key}};
  calventactl::printLine(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  return 0;
}

calventactl::CommandRegistration reg("hotkey", "hotkey TEXT", runHotkey);

}  // namespace
