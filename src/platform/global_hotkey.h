// System-wide hotkey registration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/bounded_queue.h"
#include "common/result.h"

namespace calventa::platform {

struct GlobalHotkeyEvent {
  std::string type;  // "triggered"
};

using GlobalHotkeyQueue = BoundedQueue<GlobalHotkeyEvent>;

// Registers one combination at a time; modifiers and key use the Windows
// flag and virtual-key values, which each backend translates.
class GlobalHotkeyBackend {
 public:
  virtual ~GlobalHotkeyBackend() = default;
  // Replaces the current registration; events go to the queue.
  virtual Status Register(uint32_t modifiers, uint32_t virtualKey,
                          std::shared_ptr<GlobalHotkeyQueue> events) = 0;
  // Whether the combination could be registered now (released again at once).
  virtual Status CanRegister(uint32_t modifiers, uint32_t virtualKey) = 0;
  virtual Status Unregister() = 0;
};

}  // namespace calventa::platform
