// glibc's allocator tuning and trimming.
#pragma once

#include <memory>

#include "platform/memory.h"

namespace calventa::platform {

std::shared_ptr<MemoryTuning> NewGlibcMemoryTuning();

}  // namespace calventa::platform
