// Finding the running executable and starting processes without a shell.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace calventa::platform {

Result<std::string> ExecutablePath();
// Starts argv (argv[0] is the program path) in dir without waiting; the child is reaped.
Status StartDetached(const std::vector<std::string>& argv, const std::string& dir);

}  // namespace calventa::platform
