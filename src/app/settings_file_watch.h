// Wakes the shell when the settings file changes: a folder watch on the
// configuration folder, so nothing runs while the file stays as it is.
// Without a watch it polls on a period.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "common/result.h"
#include "platform/folder_watcher.h"

namespace calventa::app {

struct SettingsFileWatchConfig {
  // The folder that holds the file; created (0755, as the store does) when
  // missing. An error here means polling.
  Result<std::string> folder = Error("no configuration folder");
  std::string fileName = "settings.json";
  // Null or failing: polling.
  std::function<Result<std::unique_ptr<platform::FolderWatcher>>()> makeWatcher;
  // A burst of events (a write in steps, a temporary file renamed into
  // place) waits this long after its first event and then runs once.
  std::chrono::milliseconds settle{150};
  std::chrono::milliseconds pollPeriod{900};
  // Told once why the watch polls instead.
  std::function<void(const std::string&)> log;
};

class SettingsFileWatch {
 public:
  explicit SettingsFileWatch(SettingsFileWatchConfig config);
  ~SettingsFileWatch() { stop(); }
  SettingsFileWatch(const SettingsFileWatch&) = delete;
  SettingsFileWatch& operator=(const SettingsFileWatch&) = delete;

  // Once. onChange runs on the watch's own thread ("settings-watch") after a
  // change of the file, an overflow of the event queue or a change of the
  // folder itself; when polling, every period.
  void start(std::function<void()> onChange);
  // From onChange: something could not be applied yet (a hotkey another
  // program holds), so run again after a poll period even without an event.
  void runAgainLater() { again_.store(true); }
  // Wakes and joins the thread at once; safe to call more than once.
  void stop();
  bool polling() const { return polling_.load(); }

 private:
  // Creates the folder and adds the watch.
  Status arm();
  void watch(std::stop_token token);
  void poll(std::stop_token token);
  void fallBack(const std::string& why);

  SettingsFileWatchConfig config_;
  std::string folder_;
  std::string file_;
  std::function<void()> onChange_;
  std::unique_ptr<platform::FolderWatcher> watcher_;
  std::atomic<bool> polling_{false};
  std::atomic<bool> again_{false};
  std::jthread thread_;
};

}  // namespace calventa::app
