// A worker thread that blocks in poll() on its own descriptors and on
// wakeFd(): start() returns only once the body has reported its set-up, and
// stop() wakes it through the eventfd and joins it. Shared by the X display
// threads (hotkey, pointer motion), which must never wait on a timer.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "common/result.h"
#include "common/strings.h"

namespace calventa::platform {

class WakeableThread {
 public:
  WakeableThread() = default;
  WakeableThread(const WakeableThread&) = delete;
  WakeableThread& operator=(const WakeableThread&) = delete;
  ~WakeableThread() { stop(); }

  // body runs on the new thread, sets started once its set-up is known and
  // returns when wakeFd() becomes readable. what names the owner in errors.
  Status start(const std::string& what, std::function<void(std::promise<Status>& started)> body) {
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return errorf("%s: eventfd: %s", what.c_str(), std::strerror(errno));
    std::promise<Status> started;
    auto result = started.get_future();
    thread_ = std::thread([&started, body = std::move(body)] { body(started); });
    Status st = result.get();
    if (!st) {
      thread_.join();
      closeWake();
    }
    return st;
  }

  void stop() {
    if (!thread_.joinable()) return;
    uint64_t one = 1;
    ssize_t n = ::write(wake_, &one, sizeof one);
    (void)n;
    thread_.join();
    closeWake();
  }

  bool running() const { return thread_.joinable(); }
  int wakeFd() const { return wake_; }

 private:
  void closeWake() {
    ::close(wake_);
    wake_ = -1;
  }

  std::thread thread_;
  int wake_ = -1;
};

}  // namespace calventa::platform
