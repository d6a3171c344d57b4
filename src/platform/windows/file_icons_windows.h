// Shell icons of files and folders as PNG on Windows.
#pragma once

#include <memory>
#include <string>

#include "platform/file_icons.h"
#include "platform/icon_image.h"

namespace calventa::platform {

// PNG bytes of an image, through WIC.
Result<std::string> encodePNG(const NRGBAImage& image);

std::shared_ptr<FileIcons> NewWindowsFileIcons();

}  // namespace calventa::platform
