// The running executable's path and detached processes, on Linux.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/process_launch.h"

namespace calventa::platform {

// link: what /proc/self/exe reads. After a package upgrade or removal the
// kernel names the old file "PATH (deleted)"; the program now at PATH (the
// upgrade) is the one to start, and nothing there means it was uninstalled.
// isExecutable answers for a path on disk.
Result<std::string> ExecutablePathFromLink(const std::string& link,
                                           const std::function<bool(const std::string&)>& isExecutable);

Result<std::string> ExecutablePath();
Status StartDetached(const std::vector<std::string>& argv, const std::string& dir);

std::shared_ptr<ProcessLauncher> NewLinuxProcessLauncher();

}  // namespace calventa::platform
