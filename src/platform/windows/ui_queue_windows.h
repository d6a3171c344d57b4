// Work for a window's thread, from any thread: queued in order and run when
// the window handles its message. Nothing runs once the window is gone.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace calventa::win {

class UiQueue {
 public:
  static constexpr UINT kMessage = WM_APP + 1;

  void attach(HWND window) {
    std::lock_guard lock(mu_);
    window_ = window;
  }
  // The window is going: what is queued is dropped, and so is what comes later.
  void detach() {
    std::lock_guard lock(mu_);
    window_ = nullptr;
    queue_.clear();
  }
  void post(std::function<void()> fn) {
    std::lock_guard lock(mu_);
    if (!window_) return;
    queue_.push_back(std::move(fn));
    if (queue_.size() == 1) PostMessageW(window_, kMessage, 0, 0);
  }
  // On the window's thread, for kMessage.
  void runQueued() {
    for (;;) {
      std::deque<std::function<void()>> batch;
      {
        std::lock_guard lock(mu_);
        if (!window_) return;
        batch.swap(queue_);
      }
      if (batch.empty()) return;
      for (auto& fn : batch) fn();
    }
  }

 private:
  std::mutex mu_;
  HWND window_ = nullptr;
  std::deque<std::function<void()>> queue_;
};

}  // namespace calventa::win
