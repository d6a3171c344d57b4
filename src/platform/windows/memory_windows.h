// Memory on Windows.
#pragma once

#include <memory>

#include "platform/memory.h"

namespace calventa::platform {

std::shared_ptr<MemoryTuning> NewWindowsMemoryTuning();

}  // namespace calventa::platform
