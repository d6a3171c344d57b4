#include "platform/windows/pipe_io.h"

#include <algorithm>
#include <cstdint>

namespace calventa::win {

namespace {

DWORD millisecondsLeft(SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return static_cast<DWORD>(std::clamp<int64_t>(left.count(), 0, 0x7fffffff));
}

// One overlapped read or write, finished or cancelled by the deadline or the
// wake event. The operation never outlives the call: its buffer and event
// are the caller's locals.
class Io {
 public:
  Io() { ov_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~Io() {
    if (ov_.hEvent) CloseHandle(ov_.hEvent);
  }
  Io(const Io&) = delete;
  Io& operator=(const Io&) = delete;

  // Bytes moved; -1 when the pipe ended (peer closed, or an error), -2 on
  // time-out or wake.
  long run(HANDLE pipe, bool write, void* buf, DWORD size, SteadyClock::time_point deadline,
           HANDLE wake) {
    if (!ov_.hEvent) return -1;
    ResetEvent(ov_.hEvent);
    DWORD n = 0;
    BOOL ok = write ? WriteFile(pipe, buf, size, &n, &ov_) : ReadFile(pipe, buf, size, &n, &ov_);
    if (!ok) {
      DWORD err = GetLastError();
      if (err == ERROR_MORE_DATA) return static_cast<long>(size);
      if (err != ERROR_IO_PENDING) return -1;
      HANDLE events[2] = {ov_.hEvent, wake};
      DWORD r = WaitForMultipleObjects(wake ? 2 : 1, events, FALSE, millisecondsLeft(deadline));
      if (r != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &ov_);
        GetOverlappedResult(pipe, &ov_, &n, TRUE);
        return -2;
      }
      if (!GetOverlappedResult(pipe, &ov_, &n, FALSE))
        return GetLastError() == ERROR_MORE_DATA ? static_cast<long>(n) : -1;
    }
    return static_cast<long>(n);
  }

 private:
  OVERLAPPED ov_{};
};

}  // namespace

std::string readPipeLine(HANDLE pipe, size_t cap, SteadyClock::time_point deadline, HANDLE wake,
                         bool* complete) {
  std::string out;
  char buf[4096];
  bool ended = false;
  Io io;
  while (out.size() < cap && out.find('\n') == std::string::npos) {
    DWORD want = static_cast<DWORD>(std::min(sizeof buf, cap - out.size()));
    long n = io.run(pipe, false, buf, want, deadline, wake);
    if (n == -2) break;
    if (n < 0) {
      ended = true;
      break;
    }
    // A zero-byte message is no end on a byte pipe; the deadline still holds.
    out.append(buf, static_cast<size_t>(n));
  }
  auto nl = out.find('\n');
  if (complete) *complete = ended || nl != std::string::npos;
  if (nl != std::string::npos) out.resize(nl);
  return out;
}

bool writePipe(HANDLE pipe, const std::string& text, SteadyClock::time_point deadline, HANDLE wake) {
  size_t off = 0;
  Io io;
  while (off < text.size()) {
    long n = io.run(pipe, true, const_cast<char*>(text.data() + off),
                    static_cast<DWORD>(std::min<size_t>(text.size() - off, 65536)), deadline, wake);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

bool waitForPipeClose(HANDLE pipe, SteadyClock::time_point deadline, HANDLE wake) {
  char buf[256];
  Io io;
  for (;;) {
    long n = io.run(pipe, false, buf, sizeof buf, deadline, wake);
    if (n == -1) return true;
    if (n == -2) return false;
    // Bytes after the request are read and dropped.
  }
}

}  // namespace calventa::win
