// The path the running program can be started again from, as the autostart
// entry and the settings process need it.
#pragma once

#include <functional>
#include <string>

#include "common/result.h"

namespace calventa::platform {

// link: what /proc/self/exe reads. After a package upgrade or removal the
// kernel names the old file "PATH (deleted)"; the program now at PATH (the
// upgrade) is the one to start, and nothing there means it was uninstalled.
// isExecutable answers for a path on disk.
Result<std::string> ExecutablePathFromLink(const std::string& link,
                                           const std::function<bool(const std::string&)>& isExecutable);

}  // namespace calventa::platform
