// Starting the shell process at log-in.
#pragma once

#include <memory>
#include <string>

#include "common/environment.h"
#include "common/result.h"

namespace calventa::platform {

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> IsAutoStartEnabled(const std::string& name) = 0;
  virtual Status SetAutoStartEnabled(const std::string& name, const std::string& executable,
                                     bool enabled) = 0;
};

// The backend of this build (Linux: the XDG autostart entry).
std::shared_ptr<Autostart> MakeAutostart();
// The same with the folders env names instead of the process's.
std::shared_ptr<Autostart> MakeAutostart(std::shared_ptr<const Environment> env);

}  // namespace calventa::platform
