// The desktop-entry reader on any file content, read from a memory file
// through the same path-based reader the inventory uses; then the entry's
// icon, whatever file or name its Icon key gives (devices, pipes, folders,
// pictures past every limit must neither hang nor exhaust the process).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/linux/inventory_linux.h"

using namespace calventa;

namespace {

// A file named like an entry: the icon backend reads entries by their name.
std::string entryFile() {
  static std::string path = [] {
    char dir[] = "/tmp/fuzz-entry-XXXXXX";
    if (!::mkdtemp(dir)) return std::string();
    return std::string(dir) + "/entry.desktop";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::shared_ptr<platform::ShortcutReader> reader = platform::NewLinuxShortcutReader();
  static std::shared_ptr<platform::FileIcons> icons = platform::NewLinuxFileIcons();
  static int fd = ::memfd_create("entry.desktop", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    return 0;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  (void)reader->ReadDesktopEntry(path);

  std::string entry = entryFile();
  if (entry.empty()) return 0;
  {
    std::ofstream out(entry, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)icons->IconPNG(entry, false);
  return 0;
}
