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
  // A folder of pinned application entries, where the desktop keeps one.
  std::string pinnedApplicationsDir;
  // Entries the desktop lists as favourites (a dock's or panel's pinned applications).
  std::vector<std::string> favouriteApplicationFiles;
  // A folder of entries pinned to the application menu, where there is one.
  std::string pinnedMenuApplicationsDir;
  // The user's application-menu folder, then the system's in precedence order.
  std::string userApplicationMenuDir;
  std::vector<std::string> systemApplicationMenuDirs;
};

}  // namespace calventa::platform
