// Notices that the pointer may stand somewhere else relative to the windows,
// so that whoever follows the pointer can sleep while nothing moves.
#pragma once

#include <functional>

#include "common/result.h"

namespace calventa::platform {

// A notice comes when the pointer moved, or when a top-level window was
// shown, hidden, moved or resized. Notices carry no position (read it
// through WindowPlacement), come on the source's own thread and may come in
// bursts; the receiver must be quick and must not call Stop from one.
class PointerMotion {
 public:
  virtual ~PointerMotion() = default;
  // Starts the notices. An error means none will come: the caller has to
  // look for itself (poll).
  virtual Status Start(std::function<void()> onNotice) = 0;
  // No notice arrives once this returns; safe to call more than once.
  virtual void Stop() = 0;
};

}  // namespace calventa::platform
