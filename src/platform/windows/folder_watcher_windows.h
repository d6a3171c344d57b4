// Folder watching on Windows.
#pragma once

#include <memory>

#include "platform/folder_watcher.h"

namespace calventa::platform {

Result<std::unique_ptr<FolderWatcher>> NewWindowsFolderWatcher();

}  // namespace calventa::platform
