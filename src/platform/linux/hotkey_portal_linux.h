// The global hotkey on a Wayland session. X key grabs there reach only
// XWayland's windows, so the desktop portal's GlobalShortcuts binds it where
// the session offers that; otherwise the X grab stays, with a note that it
// reaches only while one of our windows has the focus.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/environment.h"
#include "platform/global_hotkey.h"
#include "platform/hotkey_manager.h"

namespace calventa::platform {

// The combination as the portal's trigger text ("CTRL+ALT+space"): modifier
// names and an XKB keysym name joined by '+'.
Result<std::string> PortalTrigger(const HotkeyCombo& combo);

// Whether the session bus has a desktop portal with GlobalShortcuts. Blocks
// for at most a couple of seconds (the portal may be started on demand).
bool PortalOffersGlobalShortcuts();

// A session with the portal that binds the one shortcut, live until Stop.
// Fails when the portal refuses or does not answer the session request.
Result<std::unique_ptr<HotkeyRuntime>> StartPortalHotkeyRuntime(const HotkeyCombo& combo,
                                                                std::function<void()> onPress);

// A Wayland session: WAYLAND_DISPLAY or XDG_SESSION_TYPE says so.
bool IsWaylandSession(const Environment& env);

// The hotkey of this session: the portal's on a Wayland session that offers
// it, the X grab otherwise (limited in reach on Wayland).
std::shared_ptr<GlobalHotkeyBackend> NewLinuxGlobalHotkey(const Environment& env);

}  // namespace calventa::platform
