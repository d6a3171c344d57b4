// The global hotkey on X11: passive key grabs on the root window.
#pragma once


#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/global_hotkey.h"
#include "platform/hotkey_manager.h"

namespace calventa::platform {

// The keysym of a canonical key name ("K", "F5", "PageUp"); NoSymbol when none.
unsigned long keysymForKeyName(const std::string& key);
// Its keysym's name ("k", "F5", "Prior"), as XKB names it too; empty when none.
std::string keysymNameForKeyName(const std::string& key);

// Every modifier state to grab: the combination with each mix of the lock
// masks (CapsLock, NumLock, ScrollLock) that must not change its meaning.
std::vector<unsigned> grabModifierVariants(unsigned modifiers, const std::vector<unsigned>& lockMasks);

Result<std::unique_ptr<HotkeyRuntime>> StartX11HotkeyRuntime(const HotkeyCombo& combo,
                                                             std::function<void()> onPress);
Status ProbeX11Hotkey(const HotkeyCombo& combo);

// The manager over X11 runtimes.
std::shared_ptr<GlobalHotkeyBackend> NewX11GlobalHotkey();

}  // namespace calventa::platform
