#include "app/app.h"

#include "common/debug_log.h"
#include "common/strings.h"
#include "locale/locale.h"

namespace calventa::app {

using nlohmann::ordered_json;
using platform::LogLevel;

std::unique_ptr<App> NewApp(int64_t baseOrbWidth, int64_t baseOrbHeight, int64_t basePanelWidth,
                            int64_t basePanelHeight, int64_t baseSettingsWidth,
                            int64_t baseSettingsHeight, AppOptions options, AppDeps deps) {
  return std::make_unique<App>(baseOrbWidth, baseOrbHeight, basePanelWidth, basePanelHeight,
                               baseSettingsWidth, baseSettingsHeight, std::move(options),
                               std::move(deps));
}

App::App(int64_t baseOrbWidth, int64_t baseOrbHeight, int64_t basePanelWidth,
         int64_t basePanelHeight, int64_t baseSettingsWidth, int64_t baseSettingsHeight,
         AppOptions options, AppDeps deps)
    : options_(std::move(options)),
      deps_(std::move(deps)),
      baseOrbWidth_(baseOrbWidth),
      baseOrbHeight_(baseOrbHeight),
      basePanelWidth_(basePanelWidth),
      basePanelHeight_(basePanelHeight),
      baseSettingsWidth_(baseSettingsWidth),
      baseSettingsHeight_(baseSettingsHeight) {
  if (!deps_.platform.clock) deps_.platform.clock = Clock::system();
  AppSettings settings = loadAppSettings();
  int64_t p = clampUISizePercent(settings.UISizePercent);
  double s = static_cast<double>(p) / 100.0;
  if (options_.Mode == "settings" || options_.ShowWindowOnStart) {
    viewMode_ = "settings";
    currentWidth_ = baseSettingsWidth_;
    currentHeight_ = baseSettingsHeight_;
  } else {
    viewMode_ = "orb";
    currentWidth_ = std::max<int64_t>(1, scaleDimension(baseOrbWidth_, s));
    currentHeight_ = std::max<int64_t>(1, scaleDimension(baseOrbHeight_, s));
  }
  desktopService_ = desktop::NewService(deps_.platform);
  desktopIcons_ = std::make_unique<DesktopIconsGuard>(
      deps_.platform.desktopIcons, deps_.platform.desktopIconsMarker, deps_.platform.clock);
  locale_ = locale::Detect();
  orbWidth_ = baseOrbWidth_;
  orbHeight_ = baseOrbHeight_;
  panelWidth_ = basePanelWidth_;
  panelHeight_ = basePanelHeight_;
  settingsWidth_ = baseSettingsWidth_;
  settingsHeight_ = baseSettingsHeight_;
  panelGap_ = basePanelGap_;
  uiSizePercent_ = settings.UISizePercent;
  globalHotkey_ = settings.GlobalHotkey;
  themeMode_ = settings.ThemeMode;
  sidebarSettings_ = settings.Sidebar;
  bindMethods();
}

App::~App() {
  // Nothing may outlive the controller, whether or not shutdown ran.
  hoverMonitor_.stop();
  settingsWatcher_.stop();
  memoryReclaimer_.stop();
  if (trayEvents_) trayEvents_->close();
  if (hotkeyEvents_) hotkeyEvents_->close();
  if (trayConsumer_.joinable()) trayConsumer_.join();
  if (hotkeyConsumer_.joinable()) hotkeyConsumer_.join();
  std::shared_ptr<sidebar::Service> sidebar;
  {
    std::unique_lock lock(stateMu_);
    sidebar = std::move(sidebarService_);
  }
  if (sidebar) sidebar->Stop();
  if (desktopService_) (void)desktopService_->Stop();
}

App::Metrics App::metrics() const {
  std::shared_lock lock(stateMu_);
  return Metrics{orbWidth_,     orbHeight_,      panelWidth_, panelHeight_,
                 settingsWidth_, settingsHeight_, panelGap_};
}

void App::logWarning(const std::string& message) {
  if (auto* ctx = ctx_.load()) ctx->log(LogLevel::Warning, message);
}
void App::logError(const std::string& message) {
  if (auto* ctx = ctx_.load()) ctx->log(LogLevel::Error, message);
}
void App::logInfo(const std::string& message) {
  if (auto* ctx = ctx_.load()) ctx->log(LogLevel::Info, message);
}

// ---- life-cycle hooks ----

void App::startup(platform::WindowShell& shell) {
  ctx_.store(&shell);
  debugPrintf("startup");
  captureDesktopIconBaseline();
  if (!isSettingsProfile() && !options_.KeepDesktopIcons) ensureDesktopIconsHidden();
  startDesktopService();
  if (!isSettingsProfile()) {
    startSidebarService();
    startTray();
    startGlobalHotkey();
    startSettingsWatcher();
  }
  startMemoryReclaimer();
}

void App::domReady(platform::WindowShell&) {
  frontendReady_.store(true);
  debugPrintf("dom ready");
  if (isSettingsProfile()) {
    showSettingsWindow();
    applyWindowIcon();
    return;
  }
  if (options_.ShowWindowOnStart) {
    showSettingsWindow();
  } else {
    showOrbWindow();
  }
  applyWindowIcon();
  Status st = deps_.platform.placement ? deps_.platform.placement->ConfigureAsToolWindow()
                                       : Status(Error("no window placement"));
  if (!st) {
    logWarning(strprintf("failed to configure desktop shell window: %s", st.message().c_str()));
  } else if (!options_.ShowWindowOnStart) {
    showOrbWindow();
  }
  startHoverMonitor();
}

bool App::beforeClose(platform::WindowShell& shell) {
  debugPrintf("before close");
  if (isSettingsProfile() || allowClose_.load()) return false;
  shell.hide();
  return true;
}

void App::shutdown(platform::WindowShell&) {
  debugPrintf("shutdown");
  if (hoverMonitorStarted_.load()) hoverMonitor_.stop();
  if (!isSettingsProfile()) settingsWatcher_.stop();
  memoryReclaimer_.stop();
  if (trayCreated_ && deps_.platform.tray) {
    Status st = deps_.platform.tray->Stop();
    if (!st) logError(strprintf("failed to stop tray manager: %s", st.message().c_str()));
    // The tray's queue is closed once its thread ended; our consumer then ends.
    if (trayEvents_) trayEvents_->close();
  }
  if (trayConsumer_.joinable()) trayConsumer_.join();
  if (hotkeyCreated_ && deps_.platform.hotkey) {
    Status st = deps_.platform.hotkey->Unregister();
    if (!st) logError(strprintf("failed to stop global hotkey manager: %s", st.message().c_str()));
  }
  // Unlike the tray's, the hotkey queue stays open until the process ends; we
  // close it here so that its consumer is joined instead of outliving us.
  if (hotkeyEvents_) hotkeyEvents_->close();
  if (hotkeyConsumer_.joinable()) hotkeyConsumer_.join();
  if (desktopService_) {
    Status st = desktopService_->Stop();
    if (!st) logError(strprintf("failed to stop desktop service: %s", st.message().c_str()));
  }
  std::shared_ptr<sidebar::Service> sidebar;
  {
    std::shared_lock lock(stateMu_);
    sidebar = sidebarService_;
  }
  if (sidebar && !sidebar->Stopped()) sidebar->Stop();
  if (shouldRestoreDesktopIcons()) {
    Status st = desktopIcons_->RestoreAtExit();
    if (!st) logError(strprintf("failed to restore desktop icons: %s", st.message().c_str()));
  }
  // The window shell ends after this hook; nothing may reach it any more.
  std::unique_lock channel(ctxMu_);
  ctx_.store(nullptr);
}

void App::QuitApp() {
  auto* ctx = ctx_.load();
  if (!ctx) return;
  debugPrintf("quit requested");
  if (!isSettingsProfile() && deps_.closeExistingWindow) deps_.closeExistingWindow(kSettingsWindowClass);
  allowClose_.store(true);
  ctx->quit();
}

// ---- desktop icons ----

void App::captureDesktopIconBaseline() {
  // Icons an ended process hid (and could not put back) come back first.
  if (Status st = desktopIcons_->RecoverAbandoned(); !st) logError(st.message());
  auto visible = desktopIcons_->Visible();
  if (!visible) {
    logWarning(strprintf("desktop icon baseline unavailable: %s", visible.message().c_str()));
    return;
  }
  std::unique_lock lock(stateMu_);
  desktopIconsHidden_ = !*visible;
}

void App::ensureDesktopIconsHidden() {
  auto out = desktopIcons_->HideForSession();
  if (!out.warning.empty()) logWarning(out.warning);
  if (!out.error.empty()) logError(out.error);
  if (!out.warning.empty() || !out.error.empty()) return;
  std::unique_lock lock(stateMu_);
  desktopIconsHidden_ = true;
}

bool App::shouldRestoreDesktopIcons() { return desktopIcons_->ShouldRestore(); }

Result<UIState> App::ToggleDesktopIcons() {
  auto visible = desktopIcons_->Toggle();
  if (!visible) return visible.error();
  {
    std::unique_lock lock(stateMu_);
    desktopIconsHidden_ = !*visible;
  }
  UIState state = currentState();
  emitState();
  return state;
}

// ---- services ----

void App::startDesktopService() {
  if (!desktopService_) return;
  auto [initial, st] = desktopService_->Start([this](const desktop::Snapshot& snapshot) {
    if (!snapshot.Error.empty())
      logWarning(strprintf("desktop snapshot updated with warning: %s", snapshot.Error.c_str()));
    emitState();
  });
  (void)initial;
  if (!st) logError(strprintf("failed to start desktop service: %s", st.message().c_str()));
}

void App::startSidebarService() {
  if (!deps_.makeSidebar) return;
  auto cache = sidebarCacheFilePath();
  std::string cachePath;
  if (!cache) {
    logWarning(strprintf("sidebar cache path unavailable: %s", cache.message().c_str()));
  } else {
    cachePath = *cache;
  }
  sidebar::ServiceConfig config;
  config.httpTimeout = std::chrono::seconds(12);
  config.cachePath = cachePath;
  config.locale = trimSpace(locale_);
  config.refreshInterval = std::chrono::minutes(15);
  std::shared_ptr<sidebar::Service> service = deps_.makeSidebar(config);
  if (!service) return;
  sidebar::Settings settings;
  {
    std::unique_lock lock(stateMu_);
    settings = sidebarSettings_;
    sidebarService_ = service;
  }
  (void)service->Start(settings, [this](const sidebar::Snapshot&) { emitState(); });
}

void App::startTray() {
  if (!deps_.platform.tray) return;
  trayEvents_ = std::make_shared<platform::TrayQueue>(16);
  trayCreated_ = true;
  Status st = deps_.platform.tray->Start("Calventa", trayEvents_);
  if (!st) {
    logError(strprintf("failed to start tray manager: %s", st.message().c_str()));
    return;
  }
  trayConnected_.store(true);
  initialTrayStarted_.store(true);
  trayConsumer_ = std::jthread([this](std::stop_token token) { consumeTrayEvents(token); });
}

void App::consumeTrayEvents(std::stop_token) {
  while (auto event = trayEvents_->pop()) {
    debugPrintf("tray event: %s", event->type.c_str());
    if (event->type == "open_main") {
      Status st = launchSettingsWindow();
      if (!st) logError(strprintf("failed to open settings window: %s", st.message().c_str()));
    } else if (event->type == "toggle_desktop_icons") {
      auto r = ToggleDesktopIcons();
      if (!r) logError(strprintf("failed to toggle desktop icons: %s", r.message().c_str()));
    } else if (event->type == "quit") {
      QuitApp();
    }
  }
  debugPrintf("tray events closed");
  trayConnected_.store(false);
  emitState();
}

void App::startGlobalHotkey() {
  if (!deps_.platform.hotkey) return;
  hotkeyEvents_ = std::make_shared<platform::GlobalHotkeyQueue>(16);
  hotkeyCreated_ = true;
  std::string binding;
  {
    std::shared_lock lock(stateMu_);
    binding = globalHotkey_;
  }
  Status st = applyHotkeyBinding(binding);
  if (!st)
    logWarning(strprintf("failed to start global hotkey %s: %s", quote(binding).c_str(),
                         st.message().c_str()));
  hotkeyConsumer_ = std::jthread([this](std::stop_token token) { consumeGlobalHotkeyEvents(token); });
}

void App::consumeGlobalHotkeyEvents(std::stop_token) {
  if (!hotkeyEvents_) return;
  while (auto event = hotkeyEvents_->pop()) {
    if (event->type == "triggered") presentPanelFromHotkey();
  }
}

void App::presentPanelFromHotkey() {
  auto* ctx = ctx_.load();
  if (!ctx || !frontendReady_.load() || isSettingsProfile()) return;
  std::string mode;
  {
    std::shared_lock lock(stateMu_);
    mode = viewMode_;
  }
  if (mode == "panel") {
    ctx->show();
    ctx->setAlwaysOnTop(true);
    return;
  }
  showOrbWindow();
  ExpandOrb();
}

void App::startMemoryReclaimer() {
  auto trim = deps_.returnFreeMemory;
  if (!trim) return;
  memoryReclaimer_.start(deps_.memoryReclaimPeriod, [trim] { trim(); });
}

void App::applyWindowIcon() {
  if (!ctx_.load() || !deps_.platform.placement) return;
  Status st = deps_.platform.placement->ApplyWindowIcon();
  if (!st) logWarning(strprintf("failed to apply window icon: %s", st.message().c_str()));
}

// ---- state ----

UIState App::currentState() {
  UIState s;
  std::shared_ptr<sidebar::Service> sidebar;
  {
    std::shared_lock lock(stateMu_);
    s.AppMode = options_.Mode;
    s.ViewMode = viewMode_;
    s.PanelPlacement = panelPlacement_;
    s.WindowVisible = windowVisible_;
    s.PopupWidth = currentWidth_;
    s.PopupHeight = currentHeight_;
    s.OrbLeft = orbLeft_;
    s.OrbTop = orbTop_;
    s.UISizePercent = uiSizePercent_;
    s.GlobalHotkey = globalHotkey_;
    s.ThemeMode = themeMode_;
    s.DesktopIconsHidden = desktopIconsHidden_;
    s.SidebarSettings = sidebarSettings_;
    sidebar = sidebarService_;
  }
  std::string baseKey;
  if (isSettingsProfile()) {
    baseKey = "status.settingsStandalone";
  } else if (!initialTrayStarted_.load()) {
    baseKey = "status.trayStarting";
  } else {
    baseKey = trayConnected_.load() ? "status.shellReady" : "status.trayDisconnected";
  }
  // What the desktop shows now: another process may have toggled it.
  if (auto visible = desktopIcons_->Visible()) s.DesktopIconsHidden = !*visible;
  if (desktopService_) s.Desktop = desktopService_->Snapshot();
  if (sidebar) s.Sidebar = sidebar->Snapshot();
  s.AutoStartEnabled = autoStartFlag();

  applyStatusRule(s, isSettingsProfile(), baseKey);
  s.Stage = isSettingsProfile() ? "Calventa Settings" : "Desktop Orb Surface";
  s.WindowReady = frontendReady_.load();
  s.TrayConnected = trayConnected_.load();
  s.Locale = locale_;
  return s;
}

void applyStatusRule(UIState& s, bool settingsProfile, const std::string& baseKey) {
  s.StatusLine.clear();
  s.StatusKey.clear();
  s.StatusItemCount = 0;
  if (!s.Desktop.Error.empty()) {
    s.StatusLine = s.Desktop.Error;
  } else if (!s.Desktop.Ready) {
    s.StatusKey = baseKey;
  } else if (s.ViewMode == "panel") {
    s.StatusKey = "status.panelExpanded";
  } else if (s.ViewMode == "settings") {
    s.StatusKey = settingsProfile ? "status.settingsSynced" : "status.embeddedSettingsSynced";
    s.StatusItemCount = static_cast<int64_t>(s.Desktop.Items.size());
  } else {
    s.StatusKey = "status.orbStandby";
  }
}

UIState App::GetState() { return currentState(); }

void App::emitState() {
  auto* ctx = ctx_.load();
  if (!ctx || !frontendReady_.load()) return;
  // The inventory part is encoded once per snapshot and crosses to the page
  // only when it changed (see state_parts.h).
  auto snapshot = desktopService_ ? desktopService_->SharedSnapshot() : nullptr;
  UIState state = currentState();
  state.Desktop = desktop::Snapshot{};
  ordered_json j = state;
  j["desktop"] = nullptr;
  EncodedPart part = desktopPart_.encode(snapshot);
  ctx->emitEventWithPart("calventa:state", j, "desktop", part.json, part.version);
}

void App::setWindowState(const std::string& viewMode, const std::string& placement, bool visible,
                         int64_t width, int64_t height) {
  std::unique_lock lock(stateMu_);
  viewMode_ = viewMode;
  panelPlacement_ = placement;
  windowVisible_ = visible;
  currentWidth_ = width;
  currentHeight_ = height;
}

std::string App::String() {
  UIState s = currentState();
  return strprintf("Calventa(%s, hidden=%s, tray=%s)", s.Stage.c_str(),
                   boolText(s.DesktopIconsHidden), boolText(s.TrayConnected));
}

std::string App::GetSystemLocale() {
  if (!locale_.empty()) return locale_;
  return locale::Detect();
}

// ---- opening and deleting ----

namespace {

// Strict enough that the text can only be an http(s) address with a host:
// no white space or control characters anywhere.
bool plausibleWebURL(const std::string& url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  std::string lower = toLowerAscii(url);
  size_t start = startsWith(lower, "https://") ? 8 : 7;
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  std::string host = authority;
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string::npos || close == 1) return false;
    host = host.substr(1, close - 1);
  } else if (auto colon = host.rfind(':'); colon != std::string::npos) {
    std::string port = host.substr(colon + 1);
    for (char c : port)
      if (c < '0' || c > '9') return false;
    host = host.substr(0, colon);
  }
  return !host.empty() && host.find_first_of("\\\"<>^`{|}") == std::string::npos;
}

}  // namespace

Status App::OpenExternalURL(const std::string& url) {
  std::string trimmed = trimSpace(url);
  if (trimmed.empty()) return Error("open external url: empty url");
  std::string lower = toLowerAscii(trimmed);
  if ((!startsWith(lower, "http://") && !startsWith(lower, "https://")) || !plausibleWebURL(trimmed))
    return errorf("open external url: unsupported url %s", quote(trimmed).c_str());
  if (!deps_.platform.fileOps) return Error("open path failed: no file operations");
  return deps_.platform.fileOps->OpenPath(trimmed);
}

Status App::OpenDesktopItem(const std::string& path) {
  if (!desktopService_) return Error("desktop service is unavailable");
  // Only items the inventory listed may be opened: the page is not trusted to name paths.
  if (!desktopService_->HasItem(path))
    return errorf("open desktop item: %s is not an item of the desktop inventory",
                  quote(path).c_str());
  Status st = desktopService_->Open(path);
  if (!st) return st;
  if (!isSettingsProfile() && frontendReady_.load()) showOrbWindow();
  return Status::Ok();
}

Status App::DeleteDesktopItem(const std::string& path) {
  if (!desktopService_) return Error("desktop service is unavailable");
  if (!desktopService_->HasItem(path))
    return errorf("delete desktop item: %s is not an item of the desktop inventory",
                  quote(path).c_str());
  Status st = desktopService_->Delete(path);
  if (!st) return st;
  emitState();
  return Status::Ok();
}

// ---- the instance channel ----

std::string App::instanceMessage(const std::string& message) {
  std::shared_lock channel(ctxMu_);
  auto* ctx = ctx_.load();
  if (!ctx) return "error: not ready";
  if (message == "activate") {
    ctx->show();
    return "ok";
  }
  if (message == "close") {
    ctx->requestClose();
    return "ok";
  }
  if (message == "quit") {
    QuitApp();
    return "ok";
  }
  if (message == "expand") {
    if (isSettingsProfile()) return "error: not the shell process";
    presentPanelFromHotkey();
    return "ok";
  }
  if (message == "collapse") {
    if (isSettingsProfile()) return "error: not the shell process";
    CollapsePanel();
    return "ok";
  }
  if (message == "settings") {
    Status st = OpenSettingsWindow();
    return st ? "ok" : "error: " + st.message();
  }
  if (message == "state") {
    ordered_json j = currentState();
    return "ok " + j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  }
  return "error: unknown message " + quote(message);
}

}  // namespace calventa::app
