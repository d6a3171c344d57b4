// Runs the window shell: creates the window and the page, calls the client's
// hooks, and blocks until the application ends.
#pragma once

#include "common/result.h"
#include "platform/window_shell.h"

namespace calventa::platform {

class ShellRunner {
 public:
  virtual ~ShellRunner() = default;
  virtual Status run(const ShellLaunchOptions& options, ShellClient& client) = 0;
};

}  // namespace calventa::platform
