// The shell's log line on standard error, the same on every backend.
#pragma once

#include <cstdio>
#include <string>

#include "common/debug_log.h"
#include "platform/window_shell.h"

namespace calventa::platform {

inline void WriteShellLog(LogLevel level, LogLevel threshold, const std::string& message) {
  if (level < threshold) return;
  const char* tag = level == LogLevel::Error     ? "ERR"
                    : level == LogLevel::Warning ? "WRN"
                    : level == LogLevel::Info    ? "INF"
                                                 : "DEB";
  std::string line = localTimestamp() + " " + tag + " | " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace calventa::platform
