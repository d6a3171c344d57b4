// The application controller: the page's only bound object, called by the
// window shell at four points of the application's life.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/app_settings.h"
#include "app/desktop_icons_guard.h"
#include "app/state_parts.h"
#include "app/ui_state.h"
#include "common/rect.h"
#include "common/result.h"
#include "common/ticker.h"
#include "desktop/service.h"
#include "platform/platform.h"
#include "platform/window_shell.h"
#include "sidebar/service.h"

namespace calventa::app {

struct AppOptions {
  std::string Mode;  // "shell" or "settings"
  bool ShowWindowOnStart = false;
  bool KeepDesktopIcons = false;
};

// What the controller needs beyond the platform concerns; tests replace these.
struct AppDeps {
  platform::Platform platform;
  // Builds the sidebar service of the shell process; null leaves it out.
  std::function<std::unique_ptr<sidebar::Service>(const sidebar::ServiceConfig&)> makeSidebar;
  std::function<Result<std::string>()> executablePath;
  std::function<Status(const std::vector<std::string>& argv, const std::string& dir)> startProcess;
  std::function<bool(const std::string& windowClass)> closeExistingWindow;
  std::function<void()> returnFreeMemory;
  // Resolves a typed city (query, locale); null asks the geocoding service.
  std::function<Result<sidebar::WeatherLocation>(const std::string&, const std::string&)>
      resolveWeatherLocation;
  std::chrono::milliseconds memoryReclaimPeriod{60000};
  // Zero leaves the hover monitor's ticker off, so tests drive its polls.
  std::chrono::milliseconds hoverPollPeriod{120};
};

// The real dependencies of this build.
AppDeps DefaultAppDeps();

inline constexpr const char* kShellWindowClass = "CalventaShellWindow";
inline constexpr const char* kSettingsWindowClass = "CalventaSettingsWindow";

class App final : public platform::ShellClient {
 public:
  App(int64_t baseOrbWidth, int64_t baseOrbHeight, int64_t basePanelWidth,
      int64_t basePanelHeight, int64_t baseSettingsWidth, int64_t baseSettingsHeight,
      AppOptions options, AppDeps deps);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Life-cycle hooks.
  void startup(platform::WindowShell& shell) override;
  void domReady(platform::WindowShell& shell) override;
  bool beforeClose(platform::WindowShell& shell) override;
  void shutdown(platform::WindowShell& shell) override;

  // The bound surface.
  bool hasMethod(const std::string& method) const override;
  std::vector<std::string> methodNames() const override;
  Result<nlohmann::ordered_json> callMethod(const std::string& method,
                                            const nlohmann::ordered_json& args) override;
  std::string instanceMessage(const std::string& message) override;
  void quitRequested() override { QuitApp(); }
  std::shared_ptr<const std::string> iconPNG(const std::string& hash) override;  // page_icons.cpp

  UIState GetState();
  std::string GetSystemLocale();
  Status OpenExternalURL(const std::string& url);
  Status OpenDesktopItem(const std::string& path);
  Status DeleteDesktopItem(const std::string& path);
  std::string String();
  void QuitApp();

  void ExpandOrb();
  void CollapsePanel();
  void HideWindow();
  void ReturnToOrb();
  void SetDraggingOut(bool dragging);
  Status OpenSettingsWindow();
  // The page's drag handle: the window manager moves the window with the pointer.
  void StartWindowDrag();

  Result<UIState> ToggleDesktopIcons();
  Result<UIState> SetUISizePercent(int64_t percent);
  Result<UIState> SetThemeMode(const std::string& mode);
  Result<UIState> SetGlobalHotkey(const std::string& binding);
  Result<UIState> ToggleAutoStart();
  Result<UIState> SetSidebarWeatherLocation(const std::string& query);
  Result<UIState> SetSidebarNewsCategories(const std::vector<std::string>& categories);
  Result<UIState> RefreshSidebar();
  Result<nlohmann::ordered_json> LoadAppFolders();
  Status SaveAppFolders(const nlohmann::ordered_json& folders);
  Result<int64_t> GetAppFoldersModifiedUnixMilli();

  // Internal operations, public for the shell wiring and tests.
  UIState currentState();
  void emitState();
  void setWindowState(const std::string& viewMode, const std::string& placement, bool visible,
                      int64_t width, int64_t height);
  void showOrbWindow();
  void showSettingsWindow();
  Status launchSettingsWindow();
  void presentPanelFromHotkey();
  bool autoStartFlag();
  // One tick of the settings watcher, public so tests drive it without waiting.
  void pollSettingsFile();

  const AppOptions& options() const { return options_; }
  bool frontendReady() const { return frontendReady_.load(); }
  bool trayConnected() const { return trayConnected_.load(); }
  desktop::Service* desktopService() { return desktopService_.get(); }
  platform::WindowShell* context() const { return ctx_.load(); }

  // Metrics read by tests.
  struct Metrics {
    int64_t orbWidth, orbHeight, panelWidth, panelHeight, settingsWidth, settingsHeight, panelGap;
  };
  Metrics metrics() const;

 private:
  using Clock = calventa::Clock;

  void logWarning(const std::string& message);
  void logError(const std::string& message);
  void logInfo(const std::string& message);
  bool isSettingsProfile() const { return options_.Mode == "settings"; }

  // Start-up pieces.
  void captureDesktopIconBaseline();
  void ensureDesktopIconsHidden();
  bool shouldRestoreDesktopIcons();
  void startDesktopService();
  void startSidebarService();
  void startTray();
  void consumeTrayEvents(std::stop_token token);
  void startGlobalHotkey();
  void consumeGlobalHotkeyEvents(std::stop_token token);
  void startMemoryReclaimer();
  // Registers binding with the hotkey backend (parse, translate, register).
  Status applyHotkeyBinding(const std::string& binding);
  void applyWindowIcon();
  void startHoverMonitor();
  void startSettingsWatcher();

  // Settings appliers: change this process's in-memory state only.
  void applyUISizePercent(int64_t percent);
  void applyThemeMode(const std::string& mode);
  void applySidebarSettings(const sidebar::Settings& settings);
  Status applyGlobalHotkey(const std::string& binding);
  void invalidateAutoStartCache(bool value);

 public:
  // Hover monitor steps, public so tests drive them with a fake clock.
  void pollHoverState();
  bool consumeRectMovement(const Rect& r);
  bool hoverDelayElapsed();
  bool hoverEnabled();
  // The window rectangle as the controller sees it (screen pixels).
  Rect currentWindowRect();

 private:

  // Window modes.
  double currentScale();
  double refreshAdaptiveMetrics(const Rect& r);
  double computeAdaptiveScale(const Rect& r);
  Rect ensureOrbRect(int64_t w, int64_t h, int64_t margin);
  void setOrbRect(const Rect& r);
  void setOrbOffset(int64_t left, int64_t top);
  Rect currentOrbAnchorRect(int64_t w, int64_t h, double s);
  Status applyWindowRect(const Rect& r);
  Status applyCurrentWindowRectRegion();
  Status applyOrbShellRegion();
  struct ShellLayout {
    Rect shell;
    std::string placement;
  };
  ShellLayout layoutShell(const Rect& anchor, double s, const char* warning);
  void suspendHover(std::chrono::milliseconds d);
  void resetHoverTracking();
  void pause(std::chrono::milliseconds d);

  // Set once.
  std::atomic<platform::WindowShell*> ctx_{nullptr};
  // Held by instance-channel handlers; shut-down takes it to forget ctx_, so
  // no handler can reach the window after the shell is gone.
  std::shared_mutex ctxMu_;
  const AppOptions options_;
  AppDeps deps_;
  const int64_t baseOrbWidth_, baseOrbHeight_, basePanelWidth_, basePanelHeight_;
  const int64_t baseSettingsWidth_, baseSettingsHeight_, basePanelGap_ = 6;
  std::string locale_;
  std::unique_ptr<desktop::Service> desktopService_;
  DesktopPartCache desktopPart_;
  std::unique_ptr<DesktopIconsGuard> desktopIcons_;

  // Atomic flags.
  std::atomic<bool> frontendReady_{false};
  std::atomic<bool> hoverMonitorStarted_{false};
  std::atomic<bool> animationInProgress_{false};
  std::atomic<bool> trayConnected_{false};
  std::atomic<bool> initialTrayStarted_{false};
  std::atomic<bool> draggingOut_{false};
  std::atomic<bool> allowClose_{false};

  // Guarded by stateMu_.
  mutable std::shared_mutex stateMu_;
  int64_t orbWidth_, orbHeight_, panelWidth_, panelHeight_, settingsWidth_, settingsHeight_;
  int64_t panelGap_ = 6;
  std::string viewMode_;
  std::string panelPlacement_ = "left";
  bool windowVisible_ = false;
  int64_t currentWidth_ = 0, currentHeight_ = 0;
  int64_t uiSizePercent_ = 100;
  std::string globalHotkey_;
  std::string themeMode_;
  sidebar::Settings sidebarSettings_;
  bool desktopIconsHidden_ = false;  // the last known visibility, when it cannot be read
  Rect orbRect_;
  int64_t orbLeft_ = 0, orbTop_ = 0;
  Rect lastHoverRect_;
  Clock::time_point hoverInsideSince_{};
  Clock::time_point hoverCooldownUntil_{};
  std::shared_ptr<sidebar::Service> sidebarService_;

  // Autostart cache.
  std::shared_mutex autoStartMu_;
  bool autoStartCached_ = false;
  Clock::time_point autoStartFetched_{};

  // Serialises the application-folder file.
  std::mutex appFoldersMu_;
  // Serialises this process's load-modify-save of the settings file.
  std::mutex settingsFileMu_;

  // Tray and hotkey, set at start-up.
  std::shared_ptr<platform::TrayQueue> trayEvents_;
  bool trayCreated_ = false;
  std::shared_ptr<platform::GlobalHotkeyQueue> hotkeyEvents_;
  bool hotkeyCreated_ = false;

  // Background tasks; every one is joined at shut-down or destruction.
  PeriodicTask hoverMonitor_;
  PeriodicTask settingsWatcher_;
  PeriodicTask memoryReclaimer_;
  std::jthread trayConsumer_;
  std::jthread hotkeyConsumer_;

  using Handler = std::function<Result<nlohmann::ordered_json>(const nlohmann::ordered_json&)>;
  std::map<std::string, Handler> methods_;
  void bindMethods();
};

std::unique_ptr<App> NewApp(int64_t baseOrbWidth, int64_t baseOrbHeight, int64_t basePanelWidth,
                            int64_t basePanelHeight, int64_t baseSettingsWidth,
                            int64_t baseSettingsHeight, AppOptions options, AppDeps deps);

// The free conversions between logical and screen pixels.
int64_t scaleDimension(int64_t v, double s);
int64_t unscaleDimension(int64_t v, double s);

}  // namespace calventa::app
