#include "app/app.h"

#include "app/inventory_platform.h"
#include "app/sidebar_endpoints.h"
#include "sidebar/weather.h"
#include "common/debug_log.h"
#include "common/strings.h"
#include "locale/locale.h"

namespace calventa::app {

using nlohmann::ordered_json;

namespace {

// Fills what the caller left out with this process's own.
AppDeps completed(AppDeps d) {
  if (!d.platform.clock) d.platform.clock = Clock::system();
  if (!d.environment)
    d.environment = std::shared_ptr<const Environment>(&processEnvironment(), [](const Environment*) {});
  if (!d.settingsStore)
    d.settingsStore = NewFileSettingsStore(configDirFor(*d.environment), locale::Detect(*d.environment));
  if (!d.folderStore) d.folderStore = NewFileFolderStore(configDirFor(*d.environment));
  return d;
}

WindowView initialView(const BaseMetrics& base, const AppOptions& options, int64_t uiSizePercent) {
  WindowView v;
  if (options.Mode == AppMode::Settings || options.ShowWindowOnStart) {
    v.mode = ViewMode::Settings;
    v.width = base.settingsWidth;
    v.height = base.settingsHeight;
  } else {
    double s = static_cast<double>(clampUISizePercent(uiSizePercent)) / 100.0;
    v.mode = ViewMode::Orb;
    v.width = std::max<int64_t>(1, scaleDimension(base.orbWidth, s));
    v.height = std::max<int64_t>(1, scaleDimension(base.orbHeight, s));
  }
  return v;
}

}  // namespace

std::unique_ptr<App> NewApp(const BaseMetrics& base, AppOptions options, AppDeps deps) {
  return std::make_unique<App>(base, options, std::move(deps));
}

App::App(const BaseMetrics& base, AppOptions options, AppDeps deps)
    : options_(options),
      deps_(completed(std::move(deps))),
      locale_(locale::Detect(*deps_.environment)),
      configDir_(configDirFor(*deps_.environment)),
      settings_(deps_.settingsStore->load(),
                SettingsControllerDeps{
                    deps_.settingsStore, locale_, deps_.platform.hotkey,
                    [this](const std::string& query, const std::string& locale) {
                      return resolveWeatherLocation(query, locale);
                    },
                    [this](int64_t previous, int64_t now) {
                      if (previous != now && modes_.relayoutOrb()) return;
                      emitState();
                    },
                    settingsProfile() ? std::function<Status(const std::string&)>()
                                      : [this](const std::string& b) { return events_.registerHotkey(b); },
                    [this](const sidebar::Settings& s) {
                      if (auto service = sidebarService_.load()) {
                        service->UpdateSettings(s);
                        service->RefreshNow();
                      }
                    },
                    this, [this](const std::string& m) { link_.warn(m); },
                    configDir_, deps_.platform.makeFolderWatcher}),
      modes_(options_.Mode, base, initialView(base, options_, settings_.uiSizePercent()), link_,
             WindowModesDeps{deps_.platform.clock, deps_.platform.placement,
                             [this] { return settings_.uiSizePercent(); }, this,
                             std::make_shared<OrbPlaces>(configDir_)}),
      hoverMonitor_(modes_, link_, deps_.platform.placement, deps_.platform.pointerMotion),
      desktopIcons_(deps_.platform.desktopIcons, deps_.platform.desktopIconsMarker,
                    deps_.platform.clock, link_),
      autoStart_(deps_.platform.autostart, deps_.platform.clock, deps_.platform.processes),
      events_(options_.Mode, link_,
              ShellEventsDeps{deps_.platform.tray, deps_.platform.hotkey, deps_.platform.processes},
              ShellActions{modes_, desktopIcons_, *this}),
      desktopService_(newInventory(deps_.platform)),
      page_(PageParts{options_.Mode, &modes_, &settings_, &autoStart_, &desktopIcons_, &events_,
                      desktopService_.get(), this, deps_.folderStore, deps_.platform.fileOps,
                      locale_, std::make_shared<RecentOpens>(configDir_)}),
      methods_(page_.table()) {}

App::~App() {
  // Nothing may outlive the controller, whether or not shutdown ran; the
  // threads go first since they reach every part.
  hoverMonitor_.stop();
  settings_.stopWatcher();
  memoryReclaimer_.stop();
  events_.stop();
  stopServices();
}

void App::stopServices() {
  lookups_->cancel();
  if (desktopService_) {
    Status st = desktopService_->Stop();
    if (!st) link_.error(strprintf("failed to stop desktop service: %s", st.message().c_str()));
  }
  if (auto sidebar = sidebarService_.load(); sidebar && !sidebar->Stopped()) sidebar->Stop();
}

// ---- life-cycle hooks ----

void App::startup(platform::WindowShell& shell) {
  link_.attach(shell);
  debugPrintf("startup");
  bool hideIcons = !settingsProfile() && !options_.KeepDesktopIcons;
  desktopIcons_.captureBaseline(hideIcons);
  if (hideIcons) desktopIcons_.ensureHidden();
  startDesktopService();
  if (!settingsProfile()) {
    startSidebarService();
    events_.startTray();
    events_.startHotkey(settings_.globalHotkey());
    settings_.startWatcher();
  }
  startMemoryReclaimer();
}

void App::domReady(platform::WindowShell&) {
  link_.setPageReady();
  debugPrintf("dom ready");
  if (settingsProfile()) {
    modes_.showSettingsWindow();
    applyWindowIcon();
    return;
  }
  if (options_.ShowWindowOnStart) modes_.showSettingsWindow();
  else modes_.showOrbWindow();
  applyWindowIcon();
  Status st = deps_.platform.placement ? deps_.platform.placement->ConfigureAsToolWindow()
                                       : Status(Error("no window placement"));
  if (!st) {
    link_.warn(strprintf("failed to configure desktop shell window: %s", st.message().c_str()));
  } else if (!options_.ShowWindowOnStart) {
    modes_.showOrbWindow();
  }
  hoverMonitor_.start(deps_.hoverPollPeriod);
}

void App::pageReloaded(platform::WindowShell&) {
  // The window and the services carry on; the new page only needs the state.
  debugPrintf("page reloaded");
  emitState();
}

bool App::beforeClose(platform::WindowShell& shell) {
  debugPrintf("before close");
  if (settingsProfile() || allowClose_.load()) return false;
  shell.hide();
  return true;
}

void App::shutdown(platform::WindowShell&) {
  debugPrintf("shutdown");
  if (!settingsProfile() && link_.get()) modes_.rememberOrbPlace();
  hoverMonitor_.stop();
  settings_.stopWatcher();
  memoryReclaimer_.stop();
  events_.stop();
  stopServices();
  desktopIcons_.restore();
  // The window shell ends after this hook; nothing may reach it any more.
  link_.forget();
}

void App::QuitApp() {
  auto* shell = link_.get();
  if (!shell) return;
  debugPrintf("quit requested");
  if (!settingsProfile() && deps_.platform.instances)
    deps_.platform.instances->closeExisting(kSettingsWindowClass);
  allowClose_.store(true);
  shell->quit();
}

// ---- services ----

void App::startDesktopService() {
  if (!desktopService_) return;
  // Icons are drawn for the screen the window opened on.
  if (deps_.platform.placement)
    if (auto scale = deps_.platform.placement->CurrentWindowScale(); scale.ok())
      desktopService_->SetIconScale(*scale);
  auto started = desktopService_->Start([this](const desktop::Snapshot& snapshot) {
    if (!snapshot.Error.empty())
      link_.warn(strprintf("desktop snapshot updated with warning: %s", snapshot.Error.c_str()));
    emitState();
  });
  if (!started) link_.error(strprintf("failed to start desktop service: %s", started.message().c_str()));
}

sidebar::ServiceConfig App::sidebarConfig() const {
  sidebar::ServiceConfig config;
  config.httpTimeout = std::chrono::seconds(12);
  config.locale = trimSpace(locale_);
  config.refreshInterval = std::chrono::minutes(15);
  std::string warning = applySidebarTestBase(config, *deps_.environment);
  if (!warning.empty()) link_.warn(warning);
  return config;
}

Result<sidebar::WeatherLocation> App::resolveWeatherLocation(const std::string& query,
                                                            const std::string& locale) {
  if (deps_.resolveWeatherLocation) return deps_.resolveWeatherLocation(query, locale);
  // The hosts the sidebar uses (a test server, when set), ended at shut-down.
  return sidebar::ResolveWeatherLocation(query, locale, sidebarConfig(), lookups_);
}

void App::startSidebarService() {
  if (!deps_.makeSidebar) return;
  auto cache = configFile(configDir_, "sidebar_cache.json");
  std::string cachePath;
  if (!cache) {
    link_.warn(strprintf("sidebar cache path unavailable: %s", cache.message().c_str()));
  } else {
    cachePath = *cache;
  }
  sidebar::ServiceConfig config = sidebarConfig();
  config.cachePath = cachePath;
  std::shared_ptr<sidebar::Service> service = deps_.makeSidebar(config);
  if (!service) return;
  sidebarService_.store(service);
  (void)service->Start(settings_.values().Sidebar, [this](const sidebar::Snapshot&) { emitState(); });
}

void App::startMemoryReclaimer() {
  std::shared_ptr<platform::MemoryTuning> memory = deps_.platform.memory;
  if (!memory) return;
  memoryReclaimer_.start(deps_.memoryReclaimDelay, deps_.memoryReclaimMaxWait,
                         [memory] { memory->returnFreeMemory(); });
}

void App::applyWindowIcon() {
  if (!link_.get() || !deps_.platform.placement) return;
  Status st = deps_.platform.placement->ApplyWindowIcon();
  if (!st) link_.warn(strprintf("failed to apply window icon: %s", st.message().c_str()));
}

// ---- state ----

StateParts App::partsWithoutDesktop() {
  StateParts p;
  p.appMode = options_.Mode;
  p.view = modes_.geometry().view();
  p.settings = settings_.values();
  p.desktopIconsHidden = desktopIcons_.hidden();
  p.desktopIconsNote = desktopIcons_.note();
  p.hotkeyOwnWindowsOnly =
      deps_.platform.hotkey && deps_.platform.hotkey->Reach() == platform::HotkeyReach::OwnWindowsOnly;
  p.autoStartEnabled = autoStart_.enabled();
  p.trayStarted = events_.trayStarted();
  p.trayConnected = events_.trayConnected();
  p.pageReady = link_.pageReady();
  p.locale = locale_;
  if (auto sidebar = sidebarService_.load()) p.sidebar = sidebar->Snapshot();
  return p;
}

UIState App::GetState() {
  StateParts p = partsWithoutDesktop();
  if (desktopService_) p.desktop = desktopService_->Snapshot();
  return buildUIState(p);
}

ordered_json App::sequencedState() {
  // Built under the push order: newer than push stateSeq_, older than the next.
  std::lock_guard order(emitMu_);
  ordered_json j = GetState();
  j["seq"] = stateSeq_;
  return j;
}

void App::emitState() {
  auto* shell = link_.ready();
  if (!shell) return;
  std::lock_guard order(emitMu_);
  // The inventory part is encoded once per snapshot, item by item; the shell
  // sends the page only the items it does not hold (see state_parts.h).
  auto snapshot = desktopService_ ? desktopService_->SharedSnapshot() : nullptr;
  ordered_json j = buildUIState(partsWithoutDesktop());
  j["desktop"] = nullptr;
  j["seq"] = ++stateSeq_;
  shell->emitEventWithPart("calventa:state", j, "desktop", desktopPart_.encode(snapshot));
  memoryReclaimer_.poke();  // a push ends a burst of work: scan, encoding, copies
}

}  // namespace calventa::app
