// Pointer notices on X11: XInput2 raw motion and top-level window changes on
// the root window, read on a thread with its own display connection.
#pragma once

#include <memory>

#include "platform/pointer_motion.h"

namespace calventa::platform {

std::shared_ptr<PointerMotion> NewX11PointerMotion();

}  // namespace calventa::platform
