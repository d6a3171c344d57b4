// A folder watcher fed by hand: Next blocks until the test pushes an event,
// the timeout passes or Close. Its state outlives the watcher, which its
// user owns and frees.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/folder_watcher.h"

namespace calventa::fakes {

class ManualFolderWatcher final : public platform::FolderWatcher {
 public:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<platform::FolderEvent> events;
    std::vector<std::string> added;
    std::string failAdd;     // Add of this folder fails
    bool failNext = false;   // the next Next ends the watch with an error
    bool closed = false;
    int made = 0;            // watchers made by factory()
    // Waits with nothing due: Next called with a long timeout and no event
    // queued. The user's thread is then asleep until an event or Close.
    int idleWaits = 0;

    void push(platform::FolderEvent ev) {
      std::lock_guard lock(mu);
      events.push_back(std::move(ev));
      cv.notify_all();
    }
    void push(const std::vector<platform::FolderEvent>& burst) {
      std::lock_guard lock(mu);
      for (const auto& ev : burst) events.push_back(ev);
      cv.notify_all();
    }
    void endWatch() {
      std::lock_guard lock(mu);
      failNext = true;
      cv.notify_all();
    }
    int idle() {
      std::lock_guard lock(mu);
      return idleWaits;
    }
    bool isClosed() {
      std::lock_guard lock(mu);
      return closed;
    }
    std::vector<std::string> addedCopy() {
      std::lock_guard lock(mu);
      return added;
    }
  };

  // Each watcher made apart, for a user that makes several (a controller's
  // inventory and settings watches).
  struct Registry {
    std::mutex mu;
    std::vector<std::shared_ptr<State>> made;
    // The first watcher that watches folder, or null.
    std::shared_ptr<State> watching(const std::string& folder) {
      std::lock_guard lock(mu);
      for (const auto& s : made)
        for (const auto& added : s->addedCopy())
          if (added == folder) return s;
      return nullptr;
    }
  };

  explicit ManualFolderWatcher(std::shared_ptr<State> state) : s_(std::move(state)) {}

  static std::function<Result<std::unique_ptr<platform::FolderWatcher>>()> factory(
      std::shared_ptr<Registry> registry) {
    return [registry]() -> Result<std::unique_ptr<platform::FolderWatcher>> {
      auto state = std::make_shared<State>();
      state->made = 1;
      {
        std::lock_guard lock(registry->mu);
        registry->made.push_back(state);
      }
      return std::unique_ptr<platform::FolderWatcher>(std::make_unique<ManualFolderWatcher>(state));
    };
  }

  // Makes watchers over one state.
  static std::function<Result<std::unique_ptr<platform::FolderWatcher>>()> factory(
      std::shared_ptr<State> state) {
    return [state]() -> Result<std::unique_ptr<platform::FolderWatcher>> {
      {
        std::lock_guard lock(state->mu);
        ++state->made;
      }
      return std::unique_ptr<platform::FolderWatcher>(std::make_unique<ManualFolderWatcher>(state));
    };
  }

  Status Add(const std::string& folder) override {
    std::lock_guard lock(s_->mu);
    if (s_->closed) return Error("watcher is closed");
    if (!s_->failAdd.empty() && folder == s_->failAdd) return Error("no room for another watch");
    s_->added.push_back(folder);
    return Status::Ok();
  }

  Result<std::optional<platform::FolderEvent>> Next(std::chrono::milliseconds timeout) override {
    std::unique_lock lock(s_->mu);
    if (s_->events.empty() && timeout >= std::chrono::minutes(10)) {
      ++s_->idleWaits;
      s_->cv.notify_all();
    }
    s_->cv.wait_for(lock, timeout,
                    [&] { return s_->closed || s_->failNext || !s_->events.empty(); });
    if (s_->closed) return Error("watcher is closed");
    if (s_->failNext) {
      s_->failNext = false;
      return Error("the watch ended");
    }
    if (s_->events.empty()) return std::optional<platform::FolderEvent>();
    platform::FolderEvent ev = std::move(s_->events.front());
    s_->events.pop_front();
    return std::optional<platform::FolderEvent>(std::move(ev));
  }

  Status Close() override {
    std::lock_guard lock(s_->mu);
    s_->closed = true;
    s_->cv.notify_all();
    return Status::Ok();
  }

 private:
  std::shared_ptr<State> s_;
};

}  // namespace calventa::fakes
