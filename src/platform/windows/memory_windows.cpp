// Memory on Windows: the process heap needs no tuning before threads start
// (its low-fragmentation front end is on by default); after a burst its
// free blocks are coalesced and the unused tail handed back.
#include <windows.h>

#include <malloc.h>

#include "platform/windows/memory_windows.h"

namespace calventa::platform {

namespace {

class WindowsMemoryTuning final : public MemoryTuning {
 public:
  void tuneForLowMemory() override {}
  void returnFreeMemory() override {
    _heapmin();
    HeapCompact(GetProcessHeap(), 0);
  }
};

}  // namespace

std::shared_ptr<MemoryTuning> NewWindowsMemoryTuning() { return std::make_shared<WindowsMemoryTuning>(); }

}  // namespace calventa::platform
