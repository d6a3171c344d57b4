// Fields read from a shortcut file (.desktop, .url, .lnk).
#pragma once

#include <string>

#include "common/result.h"

namespace calventa::platform {

struct ShortcutMetadata {
  std::string TargetPath;
  std::string Arguments;
  std::string WorkingDirectory;
  std::string IconLocation;
  std::string Description;
};

class ShortcutReader {
 public:
  virtual ~ShortcutReader() = default;
  virtual Result<ShortcutMetadata> ResolveShortcutMetadata(const std::string& path) = 0;
};

}  // namespace calventa::platform
