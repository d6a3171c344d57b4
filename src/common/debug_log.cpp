#include "common/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

#include "common/civil_time.h"
#include "common/log_file.h"
#include "common/strings.h"
#include "common/user_folders.h"

namespace calventa {

namespace {
std::atomic<intptr_t> logFd{-1};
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
  intptr_t fd = openLogFile(path);
  if (fd < 0) return false;
  intptr_t old = logFd.exchange(fd);
  if (old >= 0) closeLogFile(old);
  return true;
}

void closeDebugLog() {
  intptr_t old = logFd.exchange(-1);
  if (old >= 0) closeLogFile(old);
}

bool debugLogOpen() { return logFd.load() >= 0; }

std::string localTimestamp() {
  std::tm tm = localCalendar(std::time(nullptr));
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

void debugPrintf(const char* fmt, ...) {
  intptr_t fd = logFd.load();
  if (fd < 0) return;
  va_list ap;
  va_start(ap, fmt);
  std::string msg = vstrprintf(fmt, ap);
  va_end(ap);
  std::string line = localTimestamp() + " " + msg;
  if (line.empty() || line.back() != '\n') line += '\n';
  appendLogLine(fd, line);
}

}  // namespace calventa
