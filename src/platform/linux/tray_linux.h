// The tray icon on Linux: a StatusNotifierItem through libayatana-appindicator3.
#pragma once

#include <memory>
#include <string>

#include "platform/tray.h"

namespace calventa::platform {

std::shared_ptr<TrayIcon> NewLinuxTray();

// Writes the application icon as PNG into the cache folder (atomically) and
// gives its path; fails when it cannot be written.
Result<std::string> MaterializeTrayIcon();

}  // namespace calventa::platform
