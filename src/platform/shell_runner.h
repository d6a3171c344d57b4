// Runs the window shell: creates the window and the page, calls the client's
// hooks, and blocks until the application ends.
#pragma once

#include "common/result.h"
#include "platform/window_shell.h"

namespace calventa::platform {

Status RunWindowShell(const ShellLaunchOptions& options, ShellClient& client);

}  // namespace calventa::platform
