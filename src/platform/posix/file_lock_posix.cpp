// The file lock of common/file_lock.h on POSIX: flock, released by the kernel with its holder.
#include "common/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "common/strings.h"

namespace calventa {

Result<FileLock> FileLock::acquire(const std::string& path, std::chrono::milliseconds wait) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) return errorf("open lock file %s: %s", path.c_str(), std::strerror(errno));
  FileLock lock(fd);
  auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  // The other holder keeps it for one read and write: short pauses, no blocking call
  // that a hung holder could hold up for good.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK)
      return errorf("lock %s: %s", path.c_str(), std::strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline)
      return errorf("lock %s: still held by another process after %lld ms", path.c_str(),
                    static_cast<long long>(wait.count()));
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  return Result<FileLock>(std::move(lock));
}

void FileLock::release() {
  if (fd_ < 0) return;
  ::flock(static_cast<int>(fd_), LOCK_UN);
  ::close(static_cast<int>(fd_));
  fd_ = -1;
}

}  // namespace calventa
