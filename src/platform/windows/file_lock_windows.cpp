// The file lock of common/file_lock.h on Windows: LockFileEx, released by
// the system when its holder's handle closes, also on a crash.
#include <windows.h>

#include <algorithm>
#include <thread>

#include "common/file_lock.h"
#include "common/strings.h"
#include "platform/windows/wide.h"

namespace calventa {

// Polls for an exclusive lock on the file, creating it if absent, until it gets one or wait runs
// out. A lock held elsewhere is retried; another error ends the attempt at once.
Result<FileLock> FileLock::acquire(const std::string& path, std::chrono::milliseconds wait) {
  HANDLE h = CreateFileW(win::wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return errorf("open lock file %s: %s", path.c_str(), win::errorText(GetLastError()).c_str());
  // From here lock carries the handle, so giving it up goes through release().
  FileLock lock(reinterpret_cast<intptr_t>(h));
  auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    OVERLAPPED at{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
    DWORD err = GetLastError();
    if (err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING)
      return errorf("lock %s: %s", path.c_str(), win::errorText(err).c_str());
    // Tested after a try, so a wait of zero still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline)
      return errorf("lock %s: still held by another process after %lld ms", path.c_str(),
                    static_cast<long long>(wait.count()));
    std::this_thread::sleep_for(pause);
    // Sleeps grow 1, 2, 4, 8, 16, then stay at 20 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  return Result<FileLock>(std::move(lock));
}

void FileLock::release() {
  if (fd_ < 0) return;
  HANDLE h = reinterpret_cast<HANDLE>(fd_);
  OVERLAPPED at{};
  // The range must match the one locked in acquire(): one byte at offset 0.
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
  fd_ = -1;
}

}  // namespace calventa
