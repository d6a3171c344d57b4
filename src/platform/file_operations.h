// Opening a path with its default handler, showing it in its folder, and
// moving it to the trash.
#pragma once

#include <string>

#include "common/result.h"

namespace calventa::platform {

inline constexpr const char* kNoApplicationError = "no application can open this file";

class FileOperations {
 public:
  virtual ~FileOperations() = default;
  // A path, or an http(s) URL, opened with the system's default handler; no shell.
  // When no application handles the file's type the error text begins with
  // kNoApplicationError, whatever language the system speaks.
  virtual Status OpenPath(const std::string& pathOrURL) = 0;
  // The file manager shows the folder holding path, with path selected where
  // it can; otherwise the folder is opened with its default handler.
  virtual Status ShowInFolder(const std::string& path) = 0;
  // Moves to the trash; never deletes outright.
  virtual Status MoveToTrash(const std::string& path) = 0;
};

}  // namespace calventa::platform
