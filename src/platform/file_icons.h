// Icons of files, folders and application entries as PNG data URIs.
#pragma once

#include <string>

#include "common/result.h"

namespace calventa::platform {

class FileIcons {
 public:
  virtual ~FileIcons() = default;
  // "data:image/png;base64,..." of a cropped, centred 256-pixel icon.
  virtual Result<std::string> IconDataURI(const std::string& path, bool isDirectory) = 0;
  // The same icon as PNG bytes. An empty result (not an error) says this
  // backend offers data URIs only.
  virtual Result<std::string> IconPNG(const std::string&, bool) { return std::string(); }
};

}  // namespace calventa::platform
