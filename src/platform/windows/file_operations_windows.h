// Opening, showing and recycling files on Windows.
#pragma once

#include <memory>
#include <string>

#include "platform/file_operations.h"

namespace calventa::platform {

std::shared_ptr<FileOperations> NewWindowsFileOperations();

}  // namespace calventa::platform
