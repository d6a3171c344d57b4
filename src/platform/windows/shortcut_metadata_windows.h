// Shortcut metadata (.lnk, .url) on Windows.
#pragma once

#include <memory>

#include "platform/shortcut_metadata.h"

namespace calventa::platform {

std::shared_ptr<ShortcutReader> NewWindowsShortcutReader();

}  // namespace calventa::platform
