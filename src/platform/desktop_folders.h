// The folders the desktop inventory reads, as the platform locates them.
#pragma once

#include <string>
#include <vector>

namespace calventa::platform {

// Absolute paths, or empty when a folder cannot be resolved.
struct InventoryFolders {
  std::string home;                      // the user's home folder
  std::string userDesktop;
  std::string publicDesktop;
  std::string taskbarPinned;             // a folder of pinned entries, where the desktop keeps one
  std::vector<std::string> taskbarPinnedFiles;  // entries the desktop lists as favourites
  std::string startMenuPinned;
  std::string userStartMenuRoot;
  std::vector<std::string> publicStartMenuRoots;  // in precedence order
};

}  // namespace calventa::platform
