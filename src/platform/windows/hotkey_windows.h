// The global hotkey on Windows: RegisterHotKey without a window, on a thread
// of its own whose message queue receives the presses.
#pragma once

#include <memory>
#include <string>

#include "platform/global_hotkey.h"
#include "platform/hotkey_manager.h"

namespace calventa::platform {

// The virtual key of a canonical key name ("K", "F5", "PageUp"); 0 when none.
unsigned VirtualKeyForKeyName(const std::string& key);
// MOD_ALT/MOD_CONTROL/MOD_SHIFT of the chord, with MOD_NOREPEAT.
unsigned HotkeyModifierFlags(const HotkeyModifiers& modifiers);

Result<std::unique_ptr<HotkeyRuntime>> StartWindowsHotkeyRuntime(const HotkeyCombo& combo,
                                                                 std::function<void()> onPress);
Status ProbeWindowsHotkey(const HotkeyCombo& combo);

// The manager over Windows runtimes.
std::shared_ptr<GlobalHotkeyBackend> MakeWindowsHotkey();

}  // namespace calventa::platform
