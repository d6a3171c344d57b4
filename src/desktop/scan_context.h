// What one scan keeps while it runs (scan.cpp and scan_caches.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "desktop/fs_info.h"
#include "desktop/service.h"

namespace calventa::desktop {

struct Service::ScanContext {
  // Entry files consulted by this scan; their cache entries stay.
  std::unordered_set<std::string> shortcutPaths;
  // Desktop file IDs met in the application roots: an entry of an earlier
  // root (the user's) shadows the same ID in a later one.
  std::unordered_set<std::string> desktopIDs;
  // What the listed paths without an icon yet are now, for the icon cache.
  std::unordered_map<std::string, FileKey> keys;
  // Marks the built items this scan used; the others go after it. Scans
  // that overlap may drop each other's: they are built again, no more.
  uint64_t scan = 0;
};

}  // namespace calventa::desktop
