// The application controller: the page's only bound object, called by the
// window shell at five points of the application's life. It wires the parts
// that do the work and builds the state the page renders from theirs.
//
// The parts and what guards them:
//   ShellLink            the shell pointer (atomic) and page-ready flag; a
//                        shared mutex only keeps the shell alive for holders.
//   WindowModes          transitions; flags for a transition and a drag-out.
//     WindowGeometry     metrics, view, size, orb rectangle and offset: one lock.
//     WindowFrame        measures and shapes the real window; no state.
//     HoverTracker       hover cool-down, dwell, last rectangle: its own lock.
//   HoverMonitor         the ticker, asleep while the pointer is still, and
//                        the one hover tick (poll).
//   SettingsController   the values this process holds (one lock) and this
//                        process's load-modify-save of the store (another);
//                        the watcher.
//   DesktopIconsControl  the last known visibility: its own lock; the guard
//                        inside it serialises each read-and-set with another.
//   AutoStartControl     the cached flag and its age: its own lock.
//   ShellEvents          tray and hotkey queues and their consumer threads,
//                        instance messages; atomics only.
//   PageApi              the page's methods and their table; no state.
//   FolderStore          serialises this process's use of the folder file.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/autostart_control.h"
#include "app/controller_ops.h"
#include "app/desktop_icons_control.h"
#include "app/hover_monitor.h"
#include "app/page_api.h"
#include "app/settings_controller.h"
#include "app/settings_store.h"
#include "app/shell_events.h"
#include "app/shell_link.h"
#include "app/state_parts.h"
#include "app/ui_state.h"
#include "app/view_types.h"
#include "app/window_modes.h"
#include "common/environment.h"
#include "common/result.h"
#include "common/ticker.h"
#include "common/settle_task.h"
#include "desktop/service.h"
#include "platform/platform.h"
#include "platform/window_shell.h"
#include "sidebar/service.h"

namespace calventa::app {

struct AppOptions {
  AppMode Mode = AppMode::Shell;
  bool ShowWindowOnStart = false;
  bool KeepDesktopIcons = false;
};

// What the controller needs beyond the platform concerns; tests replace these.
struct AppDeps {
  platform::Platform platform;
  // Builds the sidebar service of the shell process; null leaves it out.
  std::function<std::unique_ptr<sidebar::Service>(const sidebar::ServiceConfig&)> makeSidebar;
  // Resolves a typed city (query, locale); null asks the geocoding service
  // on the sidebar's hosts.
  std::function<Result<sidebar::WeatherLocation>(const std::string&, const std::string&)>
      resolveWeatherLocation;
  // The locale and configuration folder come from here; null is the process's.
  std::shared_ptr<const Environment> environment;
  // Null: the files of the configuration folder.
  std::shared_ptr<SettingsStore> settingsStore;
  std::shared_ptr<FolderStore> folderStore;
  // Freed heap memory goes back to the system once state pushes (the end of a
  // scan, a refresh, a mode change) have settled for memoryReclaimDelay, at
  // the latest memoryReclaimMaxWait into a busy stretch; never while idle.
  std::chrono::milliseconds memoryReclaimDelay{1500};
  std::chrono::milliseconds memoryReclaimMaxWait{10000};
  // Zero leaves the hover monitor's ticker off, so tests drive its polls.
  std::chrono::milliseconds hoverPollPeriod{120};
};

// The real dependencies of this build.
AppDeps DefaultAppDeps();

inline constexpr const char* kShellWindowClass = "CalventaShellWindow";
inline constexpr const char* kSettingsWindowClass = "CalventaSettingsWindow";

class App final : public platform::ShellClient, public ControllerOps {
 public:
  App(const BaseMetrics& base, AppOptions options, AppDeps deps);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Life-cycle hooks.
  void startup(platform::WindowShell& shell) override;
  void domReady(platform::WindowShell& shell) override;
  void pageReloaded(platform::WindowShell& shell) override;
  bool beforeClose(platform::WindowShell& shell) override;
  void shutdown(platform::WindowShell& shell) override;

  // The bound surface.
  bool hasMethod(const std::string& method) const override { return methods_.has(method); }
  std::vector<std::string> methodNames() const override { return methods_.names(); }
  Result<nlohmann::ordered_json> callMethod(const std::string& method,
                                            const nlohmann::ordered_json& args) override {
    return methods_.call(method, args);
  }
  std::string instanceMessage(const std::string& message) override {
    return events_.instanceMessage(message);
  }
  void quitRequested() override { QuitApp(); }
  void focusChanged(bool focused) override { modes_.hover().noteFocus(focused); }
  std::shared_ptr<const std::string> iconPNG(const std::string& hash) override;  // page_icons.cpp

  // The controller's operations.
  UIState GetState() override;
  // The state as the page asks for it: numbered like the pushes (field
  // "seq"), so the page can tell it from an older or a newer one.
  nlohmann::ordered_json sequencedState() override;
  void emitState() override;
  void QuitApp() override;
  std::shared_ptr<sidebar::Service> sidebar() override { return sidebarService_.load(); }

  // The parts, for the shell wiring and tests.
  const AppOptions& options() const { return options_; }
  PageApi& page() { return page_; }
  WindowModes& modes() { return modes_; }
  HoverMonitor& hoverMonitor() { return hoverMonitor_; }
  SettingsController& settings() { return settings_; }
  ShellEvents& events() { return events_; }
  ShellLink& link() { return link_; }

 private:
  bool settingsProfile() const { return options_.Mode == AppMode::Settings; }
  void startDesktopService();
  void startSidebarService();
  void startMemoryReclaimer();
  void applyWindowIcon();
  void stopServices();
  // The sidebar's network settings, with the test server of the environment.
  sidebar::ServiceConfig sidebarConfig() const;
  Result<sidebar::WeatherLocation> resolveWeatherLocation(const std::string& query, const std::string& locale);
  // The state without its inventory, which callers add as they need it.
  StateParts partsWithoutDesktop();

  const AppOptions options_;
  AppDeps deps_;
  const std::string locale_;
  const Result<std::string> configDir_;
  ShellLink link_;
  SettingsController settings_;
  WindowModes modes_;
  HoverMonitor hoverMonitor_;
  DesktopIconsControl desktopIcons_;
  AutoStartControl autoStart_;
  ShellEvents events_;
  std::unique_ptr<desktop::Service> desktopService_;
  DesktopPartCache desktopPart_;
  // Held from reading the parts to posting the push, so that pushes reach the
  // page in the order their states were built (a later state never lands
  // before an earlier one). Innermost: callers hold no part lock here.
  std::mutex emitMu_;
  uint64_t stateSeq_ = 0;  // of the latest push; under emitMu_
  // Set once at start-up, read from any thread.
  std::atomic<std::shared_ptr<sidebar::Service>> sidebarService_;
  std::atomic<bool> allowClose_{false};
  // Ends a city look-up in flight when the application stops.
  std::shared_ptr<sidebar::Canceller> lookups_ = std::make_shared<sidebar::Canceller>();
  SettleTask memoryReclaimer_;
  PageApi page_;
  MethodTable methods_;
};

std::unique_ptr<App> NewApp(const BaseMetrics& base, AppOptions options, AppDeps deps);

}  // namespace calventa::app
