// The program's own path and detached processes on Windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/process_launch.h"

namespace calventa::platform {

// One command line that CommandLineToArgvW (and the C runtime) splits back
// into exactly args: quotes and the backslashes before them escaped.
std::wstring windowsCommandLine(const std::vector<std::string>& args);

std::shared_ptr<ProcessLauncher> NewWindowsProcessLauncher();

}  // namespace calventa::platform
