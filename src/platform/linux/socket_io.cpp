#include "platform/linux/socket_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace calventa::platform {

namespace {

int millisecondsLeft(SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Waits for events on fd until the deadline; false on time-out, an error or
// the wake descriptor (when given) becoming readable.
bool waitFor(int fd, short events, SteadyClock::time_point deadline, int wakeFd) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int r = ::poll(p, wakeFd >= 0 ? 2 : 1, millisecondsLeft(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (wakeFd >= 0 && p[1].revents)) return false;
    return true;
  }
}

}  // namespace

std::string readLine(int fd, size_t cap, SteadyClock::time_point deadline, int wakeFd,
                     bool* complete) {
  std::string out;
  char buf[16384];
  bool ended = false;
  while (out.size() < cap && out.find('\n') == std::string::npos) {
    if (!waitFor(fd, POLLIN, deadline, wakeFd)) break;
    ssize_t n = ::recv(fd, buf, std::min(sizeof buf, cap - out.size()), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  auto nl = out.find('\n');
  if (complete) *complete = ended || nl != std::string::npos;
  if (nl != std::string::npos) out.resize(nl);
  return out;
}

bool writeAll(int fd, const std::string& text, SteadyClock::time_point deadline, int wakeFd) {
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!waitFor(fd, POLLOUT, deadline, wakeFd)) return false;
      continue;
    }
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace calventa::platform
