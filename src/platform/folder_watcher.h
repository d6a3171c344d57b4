// Change notifications for the direct entries of folders.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/result.h"

namespace calventa::platform {

struct FolderEvent {
  std::string path;   // the entry that changed, or empty
  bool overflow = false;
};

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
  virtual Status Add(const std::string& folder) = 0;
  // Waits up to timeout for the next event; an error ends the watch.
  virtual Result<std::optional<FolderEvent>> Next(std::chrono::milliseconds timeout) = 0;
  virtual Status Close() = 0;
};

}  // namespace calventa::platform
