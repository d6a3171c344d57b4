// Parsing of global hotkey bindings ("Ctrl+Alt+Space") into a canonical text,
// the Windows modifier flags and virtual-key code; backends translate those.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/global_hotkey.h"

namespace calventa::app {

inline constexpr const char* kDefaultGlobalHotkey = "Ctrl+Alt+Space";

inline constexpr uint32_t MOD_ALT = 0x0001;
inline constexpr uint32_t MOD_CONTROL = 0x0002;
inline constexpr uint32_t MOD_SHIFT = 0x0004;
inline constexpr uint32_t MOD_NOREPEAT = 0x4000;

// A parsed binding: its canonical text, flags (always with MOD_NOREPEAT) and key.
struct hotkeySpec {
  std::string display;
  uint32_t modifiers = 0;
  uint32_t key = 0;
};

struct HotkeyKey {
  uint32_t virtualKey = 0;
  std::string name;  // canonical spelling, "Space", "F5", "K"
};

Result<hotkeySpec> parseGlobalHotkeyBinding(std::string_view text);
// Nothing when the token names no supported key.
std::optional<HotkeyKey> virtualKeyForHotkeyToken(std::string_view token);

// A stored binding: canonical when it parses, else the default.
std::string normalizeStoredGlobalHotkey(std::string_view text);
// A typed binding: blank means the default; otherwise canonical or the parser's error.
Result<std::string> normalizeGlobalHotkeySetting(std::string_view text);

// Whether the system would accept the binding now (parse errors first).
Status CanRegisterGlobalHotkey(platform::GlobalHotkeyBackend* backend, std::string_view binding);

}  // namespace calventa::app
