// Finding the running executable and starting processes without a shell.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace calventa::platform {

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // The path this program can be started again from.
  virtual Result<std::string> executablePath() = 0;
  // Starts argv (argv[0] is the program path) in dir without waiting; the
  // child is reaped.
  virtual Status startDetached(const std::vector<std::string>& argv, const std::string& dir) = 0;
};

}  // namespace calventa::platform
