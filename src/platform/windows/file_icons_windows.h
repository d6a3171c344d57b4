// Shell icons of files and folders as PNG on Windows.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/file_icons.h"
#include "platform/icon_image.h"

namespace calventa::platform {

// The icon drawn at size by size, its alpha kept; an icon with no alpha
// channel takes its opacity from its mask.
Result<NRGBAImage> iconImage(HICON icon, int size);

// PNG bytes of an image, through WIC.
Result<std::string> encodePNG(const NRGBAImage& image);

std::shared_ptr<FileIcons> NewWindowsFileIcons();

}  // namespace calventa::platform
