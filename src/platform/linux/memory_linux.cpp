#include "platform/linux/memory_linux.h"

#include <malloc.h>

namespace calventa::platform {

namespace {

class GlibcMemoryTuning final : public MemoryTuning {
 public:
  // Fewer glibc arenas keep a long-running process's heap compact.
  void tuneForLowMemory() override { mallopt(M_ARENA_MAX, 2); }
  void returnFreeMemory() override { malloc_trim(0); }
};

}  // namespace

std::shared_ptr<MemoryTuning> NewGlibcMemoryTuning() { return std::make_shared<GlibcMemoryTuning>(); }

}  // namespace calventa::platform
