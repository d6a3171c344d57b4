// Fields read from a shortcut file (.desktop, .url, .lnk).
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace calventa::platform {

struct ShortcutMetadata {
  std::string TargetPath;
  std::string Arguments;
  std::string WorkingDirectory;
  std::string IconLocation;
  std::string Description;
};

// What one application entry file (.desktop) says about itself.
struct DesktopEntry {
  ShortcutMetadata metadata;
  std::string Name;         // localised Name, or empty
  std::string GenericName;  // localised GenericName, or empty
  std::vector<std::string> Categories;
  std::vector<std::string> Keywords;  // localised Keywords
  // false: NoDisplay, Hidden, OnlyShowIn/NotShowIn, or an entry that cannot
  // be started (its TryExec or Exec program missing, not an application)
  bool Listed = true;
};

class ShortcutReader {
 public:
  virtual ~ShortcutReader() = default;
  virtual Result<ShortcutMetadata> ResolveShortcutMetadata(const std::string& path) = 0;
  virtual Result<DesktopEntry> ReadDesktopEntry(const std::string& path) {
    (void)path;
    return Error("desktop entries: not supported on this platform yet");
  }
};

}  // namespace calventa::platform
