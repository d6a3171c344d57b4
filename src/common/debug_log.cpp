#include "common/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

#include "common/strings.h"
#include "common/user_folders.h"

namespace calventa {

namespace {
std::atomic<int> logFd{-1};
}

std::string defaultDebugLogPath() {
  const Environment& env = processEnvironment();
  std::string dir;
  if (auto runtime = userFoldersFor(env).runtime) {
    dir = *runtime;
  } else {
    auto tmp = env.get("TMPDIR");
    dir = (tmp && !tmp->empty()) ? *tmp : "/tmp";
  }
  return dir + "/calventa_debug.log";
}

bool openDebugLog(const std::string& path) {
  // O_APPEND keeps the lines of both processes whole; O_NOFOLLOW refuses a
  // link planted in a shared temp folder.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                  0600);
  if (fd < 0) return false;
  int old = logFd.exchange(fd);
  if (old >= 0) ::close(old);
  return true;
}

void closeDebugLog() {
  int old = logFd.exchange(-1);
  if (old >= 0) ::close(old);
}

bool debugLogOpen() { return logFd.load() >= 0; }

std::string localTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

void debugPrintf(const char* fmt, ...) {
  int fd = logFd.load();
  if (fd < 0) return;
  va_list ap;
  va_start(ap, fmt);
  std::string msg = vstrprintf(fmt, ap);
  va_end(ap);
  std::string line = localTimestamp() + " " + msg;
  if (line.empty() || line.back() != '\n') line += '\n';
  // One write per line: with O_APPEND lines never interleave.
  ssize_t ignored = ::write(fd, line.data(), line.size());
  (void)ignored;
}

}  // namespace calventa
