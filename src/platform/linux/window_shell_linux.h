// The window shell on Linux: a GTK window and a WebKitGTK view.
#pragma once

#include <memory>

#include "platform/shell_runner.h"

namespace calventa::platform {

std::shared_ptr<ShellRunner> NewGtkShellRunner();

}  // namespace calventa::platform
