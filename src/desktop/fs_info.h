// File-system queries of the scans.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/result.h"

namespace calventa::desktop {

struct FileStat {
  bool isDirectory = false;
  bool isRegular = false;
  int64_t mtimeUnixNano = 0;
  bool ownerExecutable = false;
};

// Empty when nothing exists at path; an error for any other failure.
Result<std::optional<FileStat>> statPath(const std::string& path, bool followLinks);
// The entry names of a folder, sorted in byte order.
Result<std::vector<std::string>> listFolder(const std::string& dir);
// Names listed in the folder's ".hidden" file, one per line.
std::unordered_set<std::string> readHiddenNames(const std::string& dir);

}  // namespace calventa::desktop
