// Starting the shell process at log-in.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"

namespace calventa::platform {

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> IsAutoStartEnabled(const std::string& name) = 0;
  virtual Status SetAutoStartEnabled(const std::string& name, const std::string& executable,
                                     bool enabled) = 0;
};

}  // namespace calventa::platform
