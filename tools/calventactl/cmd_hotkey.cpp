// calventactl hotkey [--check] TEXT: a binding as the settings page would
// store it; with --check, also whether this desktop would let us grab it now.
#include <nlohmann/json.hpp>

#include "app/hotkey_binding.h"
#include "commands.h"
#include "platform/platform.h"

namespace {

int runHotkey(const std::vector<std::string>& args) {
  bool check = false;
  std::vector<std::string> words;
  for (const auto& a : args) {
    if (a == "--check") check = true;
    else words.push_back(a);
  }
  if (words.empty()) return calventactl::fail("usage: hotkey [--check] TEXT");
  // "hotkey ctrl + alt + k" without quotes arrives as several words.
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) text += (i ? " " : "") + words[i];
  auto spec = calventa::app::parseGlobalHotkeyBinding(text);
  if (!spec) return calventactl::fail(spec.message());
  if (check) {
    auto backend = calventa::platform::MakeDefaultPlatform().hotkey;
    calventa::Status st = calventa::app::CanRegisterGlobalHotkey(backend.get(), spec->display);
    if (!st) return calventactl::fail(st.message());
  }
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

calventactl::CommandRegistration reg("hotkey", "hotkey [--check] TEXT", runHotkey);

}  // namespace
