#include "app/hotkey_binding.h"

#include <array>
#include <vector>

#include "common/strings.h"

namespace calventa::app {

namespace {

struct NamedKey {
  const char* token;
  const char* name;
};

constexpr std::array<NamedKey, 23> kNamedKeys{{
    {"UP", "Up"},         {"ARROWUP", "Up"},
    {"DOWN", "Down"},     {"ARROWDOWN", "Down"},
    {"LEFT", "Left"},     {"ARROWLEFT", "Left"},
    {"RIGHT", "Right"},   {"ARROWRIGHT", "Right"},
    {"INS", "Insert"},    {"INSERT", "Insert"},
    {"DEL", "Delete"},    {"DELETE", "Delete"},
    {"HOME", "Home"},     {"END", "End"},
    {"PGUP", "PageUp"},   {"PAGEUP", "PageUp"},
    {"PGDN", "PageDown"}, {"PAGEDOWN", "PageDown"},
    {"TAB", "Tab"},       {"SPACE", "Space"},
    {"ENTER", "Enter"},   {"RETURN", "Enter"},
    {"BACKSPACE", "Backspace"},
}};

// "F", optional spaces, an optional sign, then decimal digits; whatever
// follows the digits is ignored (F05 is F5, "F5X" is F5).
std::optional<long long> functionKeyNumber(std::string_view upper) {
  if (upper.empty() || upper[0] != 'F') return std::nullopt;
  size_t i = 1;
  while (i < upper.size() && (upper[i] == ' ' || upper[i] == '\t' || upper[i] == '\n' ||
                              upper[i] == '\r' || upper[i] == '\v' || upper[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < upper.size() && (upper[i] == '+' || upper[i] == '-')) {
    negative = upper[i] == '-';
    ++i;
  }
  size_t start = i;
  long long n = 0;
  while (i < upper.size() && upper[i] >= '0' && upper[i] <= '9') {
    n = n * 10 + (upper[i] - '0');
    if (n > 1000) n = 1000;  // far outside F1..F24; keeps it from overflowing
    ++i;
  }
  if (i == start) return std::nullopt;
  return negative ? -n : n;
}

}  // namespace

std::optional<std::string> hotkeyKeyName(std::string_view token) {
  std::string upper = toUpperAscii(trimSpace(token));
  if (upper.size() == 1) {
    char c = upper[0];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(1, c);
  }
  for (const auto& k : kNamedKeys)
    if (upper == k.token) return std::string(k.name);
  if (auto n = functionKeyNumber(upper); n && *n >= 1 && *n <= 24)
    return "F" + std::to_string(*n);
  return std::nullopt;
}

Result<HotkeyBinding> parseGlobalHotkeyBinding(std::string_view text) {
  std::string trimmed = trimSpace(text);
  if (trimmed.empty()) return Error("global hotkey cannot be empty");
  std::vector<std::string> parts = splitString(trimmed, '+');
  if (parts.size() < 2) return Error("global hotkey must include at least one modifier and one key");

  bool ctrl = false, alt = false, shift = false;
  std::optional<std::string> key;
  for (const auto& raw : parts) {
    std::string part = trimSpace(raw);
    if (part.empty()) return Error("global hotkey contains an empty segment");
    std::string lower = toLowerAscii(part);
    if (lower == "ctrl" || lower == "control") {
      if (ctrl) return Error("global hotkey repeats Ctrl");
      ctrl = true;
    } else if (lower == "alt") {
      if (alt) return Error("global hotkey repeats Alt");
      alt = true;
    } else if (lower == "shift") {
      if (shift) return Error("global hotkey repeats Shift");
      shift = true;
    } else {
      if (key) return Error("global hotkey can only contain one main key");
      key = hotkeyKeyName(part);
      if (!key) return errorf("unsupported global hotkey key %s", quote(part).c_str());
    }
  }
  if (!ctrl && !alt && !shift) return Error("global hotkey must include Ctrl, Alt, or Shift");
  if (!key) return Error("global hotkey must include a non-modifier key");

  HotkeyBinding binding;
  binding.chord.modifiers = platform::HotkeyModifiers{ctrl, alt, shift};
  binding.chord.key = *key;
  if (ctrl) binding.display += "Ctrl+";
  if (alt) binding.display += "Alt+";
  if (shift) binding.display += "Shift+";
  binding.display += *key;
  return binding;
}

std::string normalizeStoredGlobalHotkey(std::string_view text) {
  auto spec = parseGlobalHotkeyBinding(text);
  return spec ? spec->display : std::string(kDefaultGlobalHotkey);
}

Result<std::string> normalizeGlobalHotkeySetting(std::string_view text) {
  if (trimSpace(text).empty()) return std::string(kDefaultGlobalHotkey);
  auto spec = parseGlobalHotkeyBinding(text);
  if (!spec) return spec.error();
  return spec->display;
}

Status CanRegisterGlobalHotkey(platform::GlobalHotkeyBackend* backend, std::string_view binding) {
  auto spec = parseGlobalHotkeyBinding(binding);
  if (!spec) return spec.error();
  if (!backend) return Error("global hotkey: no backend");
  return backend->CanRegister(spec->chord);
}

}  // namespace calventa::app
