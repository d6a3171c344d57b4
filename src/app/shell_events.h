// What reaches the shell process from outside the page: the tray menu, the
// global hotkey and messages from later processes over the instance channel.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/view_types.h"
#include "common/result.h"
#include "platform/global_hotkey.h"
#include "platform/tray.h"

namespace calventa::app {

class ShellLink;

struct ShellEventsDeps {
  std::shared_ptr<platform::TrayIcon> tray;              // may be null
  std::shared_ptr<platform::GlobalHotkeyBackend> hotkey;  // may be null
  std::function<Result<std::string>()> executablePath;
  std::function<Status(const std::vector<std::string>& argv, const std::string& dir)> startProcess;
};

// The controller's operations the events lead to.
struct ShellActions {
  std::function<void(bool fromHotkey)> presentPanel;
  std::function<void()> collapsePanel;
  std::function<Status()> toggleDesktopIcons;
  std::function<void()> quit;
  std::function<std::string()> stateText;
  std::function<void()> emitState;
};

// Each queue has its consumer thread, joined by stop(). The flags are atomics;
// no lock is needed.
class ShellEvents {
 public:
  ShellEvents(AppMode appMode, ShellLink& link, ShellEventsDeps deps, ShellActions actions)
      : appMode_(appMode), link_(link), deps_(std::move(deps)), actions_(std::move(actions)) {}
  ~ShellEvents() { stop(); }

  void startTray();
  // Registers the binding and starts consuming presses.
  void startHotkey(const std::string& binding);
  // Replaces the registration, on the queue that start-up made.
  Status registerHotkey(const std::string& binding);
  // Stops the tray and the hotkey and joins their consumers; safe to repeat.
  void stop();

  bool trayStarted() const { return trayStarted_.load(); }
  bool trayConnected() const { return trayConnected_.load(); }

  // The settings window is a process of its own.
  Status launchSettingsWindow();
  std::string instanceMessage(const std::string& message);

 private:
  void consumeTray(std::stop_token token);
  void consumeHotkey(std::stop_token token);

  const AppMode appMode_;
  ShellLink& link_;
  ShellEventsDeps deps_;
  ShellActions actions_;
  // Set before the consumers start, read-only afterwards.
  std::shared_ptr<platform::TrayQueue> trayEvents_;
  std::shared_ptr<platform::GlobalHotkeyQueue> hotkeyEvents_;
  std::atomic<bool> trayStarted_{false};
  std::atomic<bool> trayConnected_{false};
  std::atomic<bool> stopped_{false};
  std::jthread trayConsumer_;
  std::jthread hotkeyConsumer_;
};

}  // namespace calventa::app
