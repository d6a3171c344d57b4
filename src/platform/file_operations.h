// Opening a path with its default handler, and moving it to the trash.
#pragma once

#include <string>

#include "common/result.h"

namespace calventa::platform {

class FileOperations {
 public:
  virtual ~FileOperations() = default;
  // A path, or an http(s) URL, opened with the system's default handler; no shell.
  virtual Status OpenPath(const std::string& pathOrURL) = 0;
  // Moves to the trash; never deletes outright.
  virtual Status MoveToTrash(const std::string& path) = 0;
};

}  // namespace calventa::platform
