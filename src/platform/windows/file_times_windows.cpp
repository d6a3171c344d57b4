/*
 * Reads a path's last write time as Unix milliseconds, giving 0 for a path that does not exist and
 * an error for other failures.
 */
#include <windows.h>

#include "common/file_times.h"
#include "common/strings.h"
#include "platform/windows/wide.h"

namespace calventa {

Result<int64_t> modifiedUnixMilli(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(win::wide(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD err = GetLastError();
    if (win::isNotFound(err)) return int64_t{0};
    return errorf("stat %s: %s", path.c_str(), win::errorText(err).c_str());
  }
  // Integer division: 1,500,000,000 ns becomes 1500 ms.
  return win::unixNanoOf(data.ftLastWriteTime) / 1000000;
}

}  // namespace calventa
