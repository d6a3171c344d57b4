// Starting at log-in on Linux: the XDG autostart entry.
#pragma once

#include <memory>

#include "common/environment.h"
#include "platform/autostart.h"

namespace calventa::platform {

// The folders come from env.
std::shared_ptr<Autostart> NewXdgAutostart(std::shared_ptr<const Environment> env);

}  // namespace calventa::platform
