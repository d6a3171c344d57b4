#include "app/shell_events.h"

#include "app/desktop_icons_control.h"
#include "app/hotkey_binding.h"
#include "app/shell_link.h"
#include "app/window_modes.h"
#include "common/debug_log.h"
#include "common/strings.h"

namespace calventa::app {

void ShellEvents::startTray() {
  if (!deps_.tray) return;
  trayEvents_ = std::make_shared<platform::TrayQueue>(16);
  Status st = deps_.tray->Start("Calventa", trayEvents_);
  if (!st) {
    link_.error(strprintf("failed to start tray manager: %s", st.message().c_str()));
    return;
  }
  trayConnected_.store(true);
  trayStarted_.store(true);
  trayConsumer_ = std::jthread([this](std::stop_token token) { consumeTray(token); });
}

void ShellEvents::consumeTray(std::stop_token token) {
  while (auto event = trayEvents_->pop(token)) {
    debugPrintf("tray event: %s", event->type.c_str());
    if (event->type == "open_main") {
      Status st = launchSettingsWindow();
      if (!st) link_.error(strprintf("failed to open settings window: %s", st.message().c_str()));
    } else if (event->type == "toggle_desktop_icons") {
      Status st = actions_.desktopIcons.toggle();
      if (st) actions_.controller.emitState();
      if (!st) link_.error(strprintf("failed to toggle desktop icons: %s", st.message().c_str()));
    } else if (event->type == "quit") {
      actions_.controller.QuitApp();
    }
  }
  debugPrintf("tray events closed");
  trayConnected_.store(false);
  actions_.controller.emitState();
}

void ShellEvents::startHotkey(const std::string& binding) {
  if (!deps_.hotkey) return;
  hotkeyEvents_ = std::make_shared<platform::GlobalHotkeyQueue>(16);
  Status st = registerHotkey(binding);
  if (!st)
    link_.warn(strprintf("failed to start global hotkey %s: %s", quote(binding).c_str(),
                         st.message().c_str()));
  hotkeyConsumer_ = std::jthread([this](std::stop_token token) { consumeHotkey(token); });
}

void ShellEvents::consumeHotkey(std::stop_token token) {
  while (auto event = hotkeyEvents_->pop(token)) {
    if (event->type == "triggered") actions_.modes.presentPanel(WindowModes::PanelRequest::Hotkey);
  }
}

Status ShellEvents::registerHotkey(const std::string& binding) {
  auto chord = parseGlobalHotkeyBinding(binding);
  if (!chord) return chord.error();
  if (!deps_.hotkey || !hotkeyEvents_) return Error("global hotkey manager is not running");
  return deps_.hotkey->Register(chord->chord, hotkeyEvents_);
}

void ShellEvents::stop() {
  if (stopped_.exchange(true)) return;
  if (trayEvents_ && deps_.tray) {
    Status st = deps_.tray->Stop();
    if (!st) link_.error(strprintf("failed to stop tray manager: %s", st.message().c_str()));
    // The tray's queue is closed once its thread ended; our consumer then ends.
    trayEvents_->close();
  }
  if (trayConsumer_.joinable()) trayConsumer_.join();
  if (hotkeyEvents_ && deps_.hotkey) {
    Status st = deps_.hotkey->Unregister();
    if (!st) link_.error(strprintf("failed to stop global hotkey manager: %s", st.message().c_str()));
  }
  // Unlike the tray's, the hotkey queue stays open until the process ends;
  // closing it here lets its consumer be joined instead of outliving us.
  if (hotkeyEvents_) hotkeyEvents_->close();
  hotkeyConsumer_.request_stop();
  if (hotkeyConsumer_.joinable()) hotkeyConsumer_.join();
}

Status ShellEvents::launchSettingsWindow() {
  if (!deps_.processes) return Error("resolve executable path: not available");
  auto exe = deps_.processes->executablePath();
  if (!exe) return exe.error().wrap("resolve executable path");
  std::string dir = *exe;
  if (auto slash = dir.rfind('/'); slash != std::string::npos) dir.resize(slash == 0 ? 1 : slash);
  Status st = deps_.processes->startDetached({*exe, "settings"}, dir);
  if (!st) return st.error().wrap("start settings process");
  return Status::Ok();
}

std::string ShellEvents::instanceMessage(const std::string& message) {
  auto held = link_.hold();
  auto* shell = link_.get();
  if (!shell) return "error: not ready";
  const bool settingsProfile = appMode_ == AppMode::Settings;
  if (message == "activate") {
    shell->show();
    return "ok";
  }
  if (message == "close") {
    shell->requestClose();
    return "ok";
  }
  if (message == "quit") {
    actions_.controller.QuitApp();
    return "ok";
  }
  if (message == "expand" || message == "collapse") {
    if (settingsProfile) return "error: not the shell process";
    if (message == "expand") actions_.modes.presentPanel();
    else actions_.modes.CollapsePanel();
    return "ok";
  }
  if (message == "settings") {
    if (settingsProfile) return "ok";
    Status st = launchSettingsWindow();
    return st ? "ok" : "error: " + st.message();
  }
  if (message == "state") {
    nlohmann::ordered_json state = actions_.controller.GetState();
    return "ok " + state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
  return "error: unknown message " + quote(message);
}

}  // namespace calventa::app
