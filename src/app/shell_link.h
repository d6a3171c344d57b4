// The controller's hold on the window shell: set at start-up, forgotten at
// shut-down, and the one place that logs to it and emits to the page.
#pragma once

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/window_shell.h"

namespace calventa::app {

class ShellLink {
 public:
  void attach(platform::WindowShell& shell) { shell_.store(&shell); }
  // Waits for every holder (see hold) before the shell is forgotten.
  void forget() {
    std::unique_lock lock(lifetimeMu_);
    shell_.store(nullptr);
  }
  // The shell, or null before start-up and after shut-down.
  platform::WindowShell* get() const { return shell_.load(); }
  // Keeps the shell from being forgotten while the caller uses it; for
  // threads (the instance channel) that may run while shut-down goes on.
  std::shared_lock<std::shared_mutex> hold() { return std::shared_lock(lifetimeMu_); }

  void setPageReady() { pageReady_.store(true); }
  bool pageReady() const { return pageReady_.load(); }
  // A shell whose page has loaded, or null.
  platform::WindowShell* ready() const { return pageReady_.load() ? shell_.load() : nullptr; }

  void info(const std::string& message) const { log(platform::LogLevel::Info, message); }
  void warn(const std::string& message) const { log(platform::LogLevel::Warning, message); }
  void error(const std::string& message) const { log(platform::LogLevel::Error, message); }
  // Sends the event to the page once it is ready; dropped before.
  void emit(const std::string& name, const nlohmann::ordered_json& arg) const {
    if (auto* shell = ready()) shell->emitEvent(name, arg);
  }

 private:
  void log(platform::LogLevel level, const std::string& message) const {
    if (auto* shell = shell_.load()) shell->log(level, message);
  }

  std::atomic<platform::WindowShell*> shell_{nullptr};
  std::atomic<bool> pageReady_{false};
  // Guards only the shell's lifetime against holders; no data.
  std::shared_mutex lifetimeMu_;
};

}  // namespace calventa::app
