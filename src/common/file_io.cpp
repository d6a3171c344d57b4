#include "common/file_io.h"

#include "common/strings.h"

namespace calventa {

std::string formatByteSize(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
    return strprintf("%zu MiB", bytes >> 20);
  if (bytes >= 1024 && bytes % 1024 == 0) return strprintf("%zu KiB", bytes >> 10);
  return strprintf("%zu bytes", bytes);
}

}  // namespace calventa
