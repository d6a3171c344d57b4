// A small record that outlives the process that wrote it, naming that
// process, so a later one can tell whether it ended without cleaning up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"

namespace calventa::platform {

struct ProcessOwner {
  int64_t pid = 0;
  std::string instance;  // tells a reused pid from the owner (boot and start time)
};

class OwnerMarker {
 public:
  virtual ~OwnerMarker() = default;
  // Nothing when there is no marker.
  virtual Result<std::optional<std::string>> Load() = 0;
  // Replaces the marker atomically: a crash leaves the old or the new one.
  virtual Status Save(const std::string& text) = 0;
  // Succeeds when there is no marker.
  virtual Status Remove() = 0;
  virtual ProcessOwner Self() = 0;
  virtual bool Alive(const ProcessOwner& owner) = 0;
};

}  // namespace calventa::platform
