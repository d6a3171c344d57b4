#include <malloc.h>

#include "platform/memory.h"

namespace calventa::platform {

void ReturnFreeMemory() { malloc_trim(0); }

void TuneRuntimeForLowMemory() {
  // Fewer glibc arenas keep a long-running process's heap compact.
  mallopt(M_ARENA_MAX, 2);
}

}  // namespace calventa::platform
