// Handing free memory back to the operating system.
#pragma once

namespace calventa::platform {

class MemoryTuning {
 public:
  virtual ~MemoryTuning() = default;
  // Allocator tuning done before any other thread starts.
  virtual void tuneForLowMemory() = 0;
  virtual void returnFreeMemory() = 0;
};

}  // namespace calventa::platform
