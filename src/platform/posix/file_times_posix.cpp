#include "common/file_times.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/strings.h"

namespace calventa {

Result<int64_t> modifiedUnixMilli(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return int64_t{0};
    return errorf("stat %s: %s", path.c_str(), std::strerror(errno));
  }
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<int64_t>(st.st_mtim.tv_nsec) / 1000000;
}

}  // namespace calventa
