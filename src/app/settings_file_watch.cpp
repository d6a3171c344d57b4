#include "app/settings_file_watch.h"

#include <optional>

#include "common/file_io.h"
#include "common/strings.h"
#include "common/thread_name.h"
#include "common/ticker.h"

namespace calventa::app {

namespace {
// Nothing is due: the thread sleeps in the watcher until an event or stop.
constexpr std::chrono::milliseconds kIdleWait = std::chrono::hours(1);
}  // namespace

SettingsFileWatch::SettingsFileWatch(SettingsFileWatchConfig config) : config_(std::move(config)) {
  if (config_.folder) {
    folder_ = *config_.folder;
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    file_ = folder_ + "/" + config_.fileName;
  }
}

void SettingsFileWatch::start(std::function<void()> onChange) {
  if (thread_.joinable() || !onChange) return;
  onChange_ = std::move(onChange);
  std::string why;
  if (!config_.folder) {
    why = config_.folder.message();
  } else if (!config_.makeWatcher) {
    why = "no folder watcher on this platform";
  } else if (auto made = config_.makeWatcher(); !made) {
    why = made.message();
  } else {
    watcher_ = std::move(made.value());
    if (Status st = arm(); !st) why = st.message();
  }
  if (!why.empty()) {
    if (watcher_) (void)watcher_->Close();
    fallBack(why);
    thread_ = std::jthread([this](std::stop_token token) {
      nameThisThread("settings-watch");
      poll(token);
    });
    return;
  }
  thread_ = std::jthread([this](std::stop_token token) {
    nameThisThread("settings-watch");
    watch(token);
  });
}

void SettingsFileWatch::stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();  // closes the watcher, which wakes its wait
  thread_.join();
}

Status SettingsFileWatch::arm() {
  Status made = makeDirectories(folder_, 0755);
  if (!made) return made.error().wrap("create " + folder_);
  Status added = watcher_->Add(folder_);
  if (!added) return added.error().wrap("watch " + folder_);
  return Status::Ok();
}

void SettingsFileWatch::fallBack(const std::string& why) {
  polling_.store(true);
  if (config_.log)
    config_.log(strprintf("settings watcher: %s; polling every %lld ms instead", why.c_str(),
                          static_cast<long long>(config_.pollPeriod.count())));
}

void SettingsFileWatch::watch(std::stop_token token) {
  // Runs in stop()'s thread and wakes Next at once.
  std::stop_callback wake(token, [this] { (void)watcher_->Close(); });
  using Steady = std::chrono::steady_clock;
  std::optional<Steady::time_point> due;
  bool rearm = false;
  while (!token.stop_requested()) {
    std::chrono::milliseconds wait = kIdleWait;
    if (due) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Steady::now());
      wait = std::max(std::chrono::milliseconds(0), std::min(wait, left));
    }
    auto next = watcher_->Next(wait);
    if (token.stop_requested()) return;
    if (!next) {
      fallBack(next.message());
      poll(token);
      return;
    }
    if (next->has_value()) {
      const platform::FolderEvent& ev = **next;
      // The folder itself went away or was replaced: watch it again afterwards.
      bool folderItself = !ev.overflow && ev.path == folder_;
      if (ev.overflow || ev.path == file_ || folderItself) {
        if (!due) due = Steady::now() + config_.settle;
        rearm = rearm || folderItself;
      }
      continue;
    }
    if (due && Steady::now() >= *due) {
      due.reset();
      if (rearm) {
        rearm = false;
        if (Status st = arm(); !st) {
          onChange_();
          fallBack(st.message());
          poll(token);
          return;
        }
      }
      onChange_();
      if (again_.exchange(false)) due = Steady::now() + config_.pollPeriod;
    }
  }
}

void SettingsFileWatch::poll(std::stop_token token) {
  while (!token.stop_requested()) {
    (void)sleepUnlessStopped(token, config_.pollPeriod);
    if (token.stop_requested()) return;
    onChange_();
  }
}

}  // namespace calventa::app
