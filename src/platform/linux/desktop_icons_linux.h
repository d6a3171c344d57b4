// The desktop's own icons on Linux: the backend of the running desktop.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop_icons.h"

namespace calventa::platform {

// Which backend a desktop name list ($XDG_CURRENT_DESKTOP) asks for:
// "xfce", "gnome", "mate", "cinnamon", "lxde", "lxqt", or empty.
std::string DesktopIconsBackendFor(const std::string& desktops);

std::shared_ptr<DesktopIcons> NewLinuxDesktopIcons();

}  // namespace calventa::platform
