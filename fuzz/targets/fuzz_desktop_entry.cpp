// The desktop-entry reader on any file content, read from a memory file
// through the same path-based reader the inventory uses.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/inventory_linux.h"

using namespace calventa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::shared_ptr<platform::ShortcutReader> reader = platform::NewLinuxShortcutReader();
  static int fd = ::memfd_create("entry.desktop", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    return 0;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  (void)reader->ReadDesktopEntry(path);
  return 0;
}
