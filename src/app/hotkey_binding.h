// Parsing of global hotkey bindings ("Ctrl+Alt+Space") into a canonical text
// and a platform-neutral combination that each backend translates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/global_hotkey.h"

namespace calventa::app {

inline constexpr const char* kDefaultGlobalHotkey = "Ctrl+Alt+Space";

// A parsed binding: its canonical text and the combination.
struct HotkeyBinding {
  std::string display;
  platform::HotkeyChord chord;
};

Result<HotkeyBinding> parseGlobalHotkeyBinding(std::string_view text);
// The canonical key name ("Space", "F5", "K"); nothing when the token names
// no supported key.
std::optional<std::string> hotkeyKeyName(std::string_view token);

// A stored binding: canonical when it parses, else the default.
std::string normalizeStoredGlobalHotkey(std::string_view text);
// A typed binding: blank means the default; otherwise canonical or the parser's error.
Result<std::string> normalizeGlobalHotkeySetting(std::string_view text);

// Whether the system would accept the binding now (parse errors first).
Status CanRegisterGlobalHotkey(platform::GlobalHotkeyBackend* backend, std::string_view binding);

}  // namespace calventa::app
