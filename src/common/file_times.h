// When a file last changed, for callers that compare it with a later look.
// The backend supplies it (POSIX: stat's modification time).
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"

namespace calventa {

// Milliseconds since 1970 of the file's last modification; 0 when nothing
// is at path; an error for any other failure.
Result<int64_t> modifiedUnixMilli(const std::string& path);

}  // namespace calventa
