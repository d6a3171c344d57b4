#include "common/thread_reaper.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

namespace calventa {

namespace {

class Reaper {
 public:
  ~Reaper() {
    {
      std::lock_guard lock(mu_);
      ending_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void add(std::variant<std::thread, std::jthread> t) {
    {
      std::lock_guard lock(mu_);
      pending_.push_back(std::move(t));
      if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    cv_.notify_all();
  }

 private:
  void run() {
    for (;;) {
      std::variant<std::thread, std::jthread> t;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return ending_ || !pending_.empty(); });
        if (pending_.empty()) return;
        t = std::move(pending_.front());
        pending_.pop_front();
      }
      std::visit([](auto& th) {
        if (th.joinable()) th.join();
      }, t);
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::variant<std::thread, std::jthread>> pending_;
  bool ending_ = false;
  std::thread worker_;
};

Reaper& reaper() {
  static Reaper r;
  return r;
}

}  // namespace

void joinLater(std::thread thread) {
  if (thread.joinable()) reaper().add(std::move(thread));
}

void joinLater(std::jthread thread) {
  if (thread.joinable()) reaper().add(std::move(thread));
}

}  // namespace calventa
