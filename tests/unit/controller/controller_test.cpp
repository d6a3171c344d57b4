#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app_test_support.h"
#include "common/strings.h"
#include "locale/locale.h"

using namespace calventa;
using calventa::testing::Harness;
using calventa::app::UIState;

namespace {

bool contains(const std::vector<std::string>& calls, const std::string& what) {
  return std::find(calls.begin(), calls.end(), what) != calls.end();
}

TEST(Hooks, ShellProfileStartsEveryService) {
  Harness h("shell");
  h.fake.desktopIcons->visible = true;
  h.app->startup(h.shell);
  EXPECT_EQ(h.sidebarsMade, 1);
  EXPECT_TRUE(h.fake.tray->queue != nullptr);
  EXPECT_TRUE(h.app->events().trayConnected());
  // The icons were visible, so this process hid them and shows them at exit.
  EXPECT_EQ(h.fake.desktopIcons->setCalls, std::vector<bool>{false});
  EXPECT_TRUE(h.app->GetState().DesktopIconsHidden);
  // Nothing reaches the page before it is ready.
  EXPECT_TRUE(h.shell.events().empty());
  h.app->domReady(h.shell);
  EXPECT_TRUE(h.app->link().pageReady());
  EXPECT_EQ(h.app->GetState().ViewMode, app::ViewMode::Orb);
  EXPECT_FALSE(h.shell.events().empty());
  h.app->shutdown(h.shell);
  EXPECT_EQ(h.fake.tray->stops.load(), 1);
  EXPECT_EQ(h.fake.desktopIcons->setCalls, (std::vector<bool>{false, true}));
}

TEST(Hooks, SettingsProfileRunsNoTrayHotkeyOrSidebar) {
  Harness h("settings");
  h.start();
  EXPECT_EQ(h.sidebarsMade, 0);
  EXPECT_EQ(h.fake.tray->queue, nullptr);
  EXPECT_TRUE(h.fake.hotkey->registered.empty());
  EXPECT_TRUE(h.fake.desktopIcons->setCalls.empty());
  UIState s = h.app->GetState();
  EXPECT_EQ(s.ViewMode, app::ViewMode::Settings);
  EXPECT_EQ(s.PopupWidth, 860);
  EXPECT_EQ(s.PopupHeight, 720);
  EXPECT_EQ(s.Stage, "Calventa Settings");
  EXPECT_TRUE(contains(h.shell.calls(), "centre"));
  EXPECT_TRUE(contains(h.shell.calls(), "size 860x720"));
  h.app->shutdown(h.shell);
}

TEST(Hooks, KeepDesktopIconsCapturesButNeverHides) {
  Harness h("shell", false, /*keepIcons=*/true);
  h.fake.desktopIcons->visible = true;
  h.start();
  EXPECT_TRUE(h.fake.desktopIcons->setCalls.empty());
  EXPECT_FALSE(h.app->GetState().DesktopIconsHidden);
  h.app->shutdown(h.shell);
  EXPECT_TRUE(h.fake.desktopIcons->setCalls.empty());
}

TEST(Hooks, IconsAlreadyHiddenAreNotRestored) {
  Harness h("shell");
  h.fake.desktopIcons->visible = false;
  h.start();
  h.app->shutdown(h.shell);
  EXPECT_TRUE(h.fake.desktopIcons->setCalls.empty());
}

TEST(Hooks, DebugShowOpensTheShellInTheSettingsView) {
  Harness h("shell", /*showOnStart=*/true);
  h.start();
  UIState s = h.app->GetState();
  EXPECT_EQ(s.ViewMode, app::ViewMode::Settings);
  EXPECT_EQ(s.StatusKey, "status.shellReady") << "inventory not ready: base key";
  h.app->shutdown(h.shell);
}

TEST(Hooks, FailedTrayLeavesTrayStartingKey) {
  Harness h("shell");
  h.fake.tray->fails = true;
  h.start();
  UIState s = h.app->GetState();
  EXPECT_FALSE(s.TrayConnected);
  EXPECT_EQ(s.StatusKey, "status.trayStarting");
  EXPECT_TRUE(h.shell.logged("failed to start tray manager: tray: fake failure"));
  h.app->shutdown(h.shell);
}

TEST(Hooks, TrayGoneSwitchesToDisconnectedAndEmits) {
  Harness h("shell");
  h.start();
  EXPECT_EQ(h.app->GetState().StatusKey, "status.shellReady");
  size_t before = h.shell.events().size();
  h.fake.tray->queue->close();
  for (int i = 0; i < 200 && h.app->events().trayConnected(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(h.app->events().trayConnected());
  EXPECT_EQ(h.app->GetState().StatusKey, "status.trayDisconnected");
  for (int i = 0; i < 200 && h.shell.events().size() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(h.shell.events().size(), before);
  h.app->shutdown(h.shell);
}

TEST(Hooks, TrayEventsReachTheController) {
  Harness h("shell");
  h.start();
  h.fake.tray->queue->tryPush({"open_main"});
  h.fake.tray->queue->tryPush({"quit"});
  for (int i = 0; i < 400 && h.shell.quitCount.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(h.launched.size(), 1u);
  EXPECT_EQ(h.launched[0], "/opt/calventa/bin: /opt/calventa/bin/calventa settings");
  EXPECT_EQ(h.closedClasses, std::vector<std::string>{"CalventaSettingsWindow"});
  EXPECT_EQ(h.shell.quitCount.load(), 1);
  h.app->shutdown(h.shell);
}

TEST(Close, ShellHidesUnlessQuitting) {
  Harness h("shell");
  h.start();
  EXPECT_TRUE(h.app->beforeClose(h.shell)) << "a close request only hides the shell";
  EXPECT_FALSE(h.shell.mapped());
  h.app->QuitApp();
  EXPECT_FALSE(h.app->beforeClose(h.shell));
  h.app->shutdown(h.shell);

  Harness s("settings");
  s.start();
  EXPECT_FALSE(s.app->beforeClose(s.shell));
  s.app->QuitApp();
  EXPECT_TRUE(s.closedClasses.empty()) << "only the shell closes the settings window";
  s.app->shutdown(s.shell);
}

TEST(Close, QuitWithoutContextDoesNothing) {
  Harness h("shell");
  h.app->QuitApp();
  EXPECT_TRUE(h.closedClasses.empty());
  EXPECT_EQ(h.shell.quitCount.load(), 0);
}

TEST(Hotkey, PanelShownAgainWithoutNewLayout) {
  Harness h("shell");
  h.start();
  h.app->modes().ExpandOrb();
  ASSERT_EQ(h.app->GetState().ViewMode, app::ViewMode::Panel);
  h.app->modes().HideWindow();
  EXPECT_FALSE(h.shell.mapped());
  size_t regions = h.fake.placement->regions.size();
  h.app->modes().presentPanel();
  EXPECT_TRUE(h.shell.mapped());
  EXPECT_EQ(h.app->GetState().ViewMode, app::ViewMode::Panel);
  EXPECT_EQ(h.fake.placement->regions.size(), regions) << "no new layout";
  h.app->shutdown(h.shell);
}

TEST(Hotkey, FromOrbExpandsAtOnce) {
  Harness h("shell");
  h.start();
  ASSERT_EQ(h.app->GetState().ViewMode, app::ViewMode::Orb);
  h.app->modes().presentPanel();
  EXPECT_EQ(h.app->GetState().ViewMode, app::ViewMode::Panel);
  h.app->shutdown(h.shell);
}

TEST(Hotkey, NothingInTheSettingsProfile) {
  Harness h("settings");
  h.start();
  h.app->modes().presentPanel();
  EXPECT_EQ(h.app->GetState().ViewMode, app::ViewMode::Settings);
  h.app->shutdown(h.shell);
}

// Both the shell and the settings window say when the session's hotkey is
// heard only in our own windows, so the settings page can say what to do.
TEST(Hotkey, StateSaysWhenItReachesOnlyOurWindows) {
  for (const char* profile : {"shell", "settings"}) {
    Harness h(profile);
    h.start();
    nlohmann::ordered_json j = h.app->GetState();
    EXPECT_FALSE(j.contains("globalHotkeyOwnWindowsOnly")) << profile << ": sent only when limited";
    h.fake.hotkey->reach = platform::HotkeyReach::OwnWindowsOnly;
    j = h.app->GetState();
    EXPECT_EQ(j.value("globalHotkeyOwnWindowsOnly", false), true) << profile;
    h.app->shutdown(h.shell);
  }
}

TEST(Shutdown, JoinsTasksAndCanRunTwice) {
  Harness h("shell");
  h.start();
  h.app->shutdown(h.shell);
  h.app->shutdown(h.shell);
  h.app.reset();  // would hang or crash if a task outlived the controller
  SUCCEED();
}

TEST(State, KeysInOrderWithOmissions) {
  Harness h("shell");
  nlohmann::ordered_json j = h.app->GetState();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  std::vector<std::string> want = {
      "stage",        "appMode",        "viewMode",    "panelPlacement", "windowVisible",
      "desktopIconsHidden", "autoStartEnabled", "trayConnected", "windowReady", "statusLine",
      "statusKey",    "locale",         "popupWidth",  "popupHeight",    "orbLeft",
      "orbTop",       "uiSizePercent",  "globalHotkey", "themeMode",     "desktop",
      "sidebar",      "sidebarSettings"};
  EXPECT_EQ(keys, want) << "statusItemCount is left out when zero";
  EXPECT_TRUE(j["desktop"]["items"].is_array());
  EXPECT_EQ(j["stage"], "Desktop Orb Surface");
  EXPECT_EQ(j["locale"], "en-US");
}

TEST(State, StatusRule) {
  struct Case {
    const char* name;
    bool settingsProfile;
    std::string viewMode;
    bool ready;
    std::string error;
    size_t items;
    std::string line, key;
    int64_t count;
  } cases[] = {
      {"error wins", false, "panel", true, "scan failed", 3, "scan failed", "", 0},
      {"not ready: base key", false, "panel", false, "", 0, "", "base", 0},
      {"panel", false, "panel", true, "", 3, "", "status.panelExpanded", 0},
      {"settings process", true, "settings", true, "", 3, "", "status.settingsSynced", 3},
      {"settings process, no items", true, "settings", true, "", 0, "", "status.settingsSynced", 0},
      {"embedded settings", false, "settings", true, "", 2, "", "status.embeddedSettingsSynced", 2},
      {"orb", false, "orb", true, "", 5, "", "status.orbStandby", 0},
  };
  for (const auto& c : cases) {
    UIState s;
    s.ViewMode = *app::viewModeFromString(c.viewMode);
    s.Desktop.Ready = c.ready;
    s.Desktop.Error = c.error;
    s.Desktop.Items.resize(c.items);
    app::applyStatusRule(s, c.settingsProfile, "base");
    EXPECT_EQ(s.StatusLine, c.line) << c.name;
    EXPECT_EQ(s.StatusKey, c.key) << c.name;
    EXPECT_EQ(s.StatusItemCount, c.count) << c.name;
    nlohmann::ordered_json j = s;
    EXPECT_EQ(j.contains("statusKey"), !c.key.empty()) << c.name;
    EXPECT_EQ(j.contains("statusItemCount"), c.count != 0) << c.name;
  }
}

TEST(State, SettingsProcessHasEmptySidebar) {
  Harness h("settings");
  nlohmann::ordered_json j = h.app->GetState();
  EXPECT_EQ(j["sidebar"]["weather"]["ready"], false);
  EXPECT_EQ(j["sidebar"]["news"]["ready"], false);
  EXPECT_EQ(j["statusKey"], "status.settingsStandalone");
}

TEST(State, StringSummary) {
  Harness h("shell");
  h.fake.desktopIcons->visible = true;
  h.start();
  EXPECT_EQ(h.app->page().String(), "Calventa(Desktop Orb Surface, hidden=true, tray=true)");
  h.app->shutdown(h.shell);
}

TEST(Locale, NormalizeTable) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"zh_CN.UTF-8", "zh-CN"}, {"zh-TW", "zh-CN"}, {"ZH-hk", "zh-CN"}, {"zh@stroke", "zh-CN"},
      {" zh_Hant_TW ", "zh-CN"}, {"en-GB", "en-US"}, {"ja-JP", "en-US"}, {"fr_FR@euro", "en-US"},
      {"", "en-US"}, {"   ", "en-US"}, {"C", "en-US"}, {"POSIX", "en-US"},
  };
  for (const auto& c : cases) EXPECT_EQ(locale::Normalize(c.in), c.want) << c.in;
}

TEST(Locale, DetectReadsTheEnvironmentInOrder) {
  MapEnvironment env;
  EXPECT_EQ(locale::Detect(env), "en-US") << "nothing set";
  env.set("LANG", "en_US.UTF-8");
  env.set("LC_MESSAGES", "zh_CN.UTF-8");
  EXPECT_EQ(locale::Detect(env), "zh-CN");
  env.set("LC_ALL", "de_DE.UTF-8");
  EXPECT_EQ(locale::Detect(env), "en-US");
  env.set("LC_ALL", "");
  EXPECT_EQ(locale::Detect(env), "zh-CN") << "an empty variable is skipped";
}

TEST(OpenExternalURL, AcceptsOnlyWebAddresses) {
  Harness h("shell");
  struct Case {
    std::string url;
    std::string error;  // empty: opened
    std::string opened;
  } cases[] = {
      {"https://example.com/a?b=c", "", "https://example.com/a?b=c"},
      {"  HTTPS://Example.com/News  ", "", "HTTPS://Example.com/News"},
      {"http://127.0.0.1:8080/x", "", "http://127.0.0.1:8080/x"},
      {"http://[::1]/", "", "http://[::1]/"},
      {"", "open external url: empty url", ""},
      {"   ", "open external url: empty url", ""},
      {"ftp://example.com", "open external url: unsupported url \"ftp://example.com\"", ""},
      {"file:///etc/passwd", "open external url: unsupported url \"file:///etc/passwd\"", ""},
      {"https://", "open external url: unsupported url \"https://\"", ""},
      {"https:///path", "open external url: unsupported url \"https:///path\"", ""},
      {"https://exa mple.com", "open external url: unsupported url \"https://exa mple.com\"", ""},
      {"https://example.com/\n--x", "open external url: unsupported url \"https://example.com/\\n--x\"", ""},
      {"https://example.com:80x/", "open external url: unsupported url \"https://example.com:80x/\"", ""},
      {"javascript:alert(1)", "open external url: unsupported url \"javascript:alert(1)\"", ""},
  };
  for (const auto& c : cases) {
    h.fake.fileOps->opened.clear();
    Status st = h.app->page().OpenExternalURL(c.url);
    if (c.error.empty()) {
      EXPECT_TRUE(st.ok()) << c.url << ": " << st.message();
      EXPECT_EQ(h.fake.fileOps->opened, std::vector<std::string>{c.opened});
    } else {
      EXPECT_EQ(st.message(), c.error) << c.url;
      EXPECT_TRUE(h.fake.fileOps->opened.empty()) << c.url;
    }
  }
}

TEST(DesktopItems, OnlyInventoryItemsAreOpenedShownOrDeleted) {
  Harness h("shell");
  h.start();
  for (const std::string path : {"/etc/passwd", "", "../../x", "/tmp"}) {
    Status open = h.app->page().OpenDesktopItem(path);
    EXPECT_FALSE(open.ok()) << path;
    EXPECT_NE(open.message().find("is not an item of the desktop inventory"), std::string::npos);
    Status del = h.app->page().DeleteDesktopItem(path);
    EXPECT_FALSE(del.ok()) << path;
    Status shown = h.app->page().ShowDesktopItemInFolder(path);
    EXPECT_FALSE(shown.ok()) << path;
    EXPECT_NE(shown.message().find("is not an item of the desktop inventory"), std::string::npos);
  }
  EXPECT_TRUE(h.fake.fileOps->opened.empty());
  EXPECT_TRUE(h.fake.fileOps->shown.empty());
  EXPECT_TRUE(h.fake.fileOps->trashed.empty());
  h.app->shutdown(h.shell);
}

TEST(Bridge, ArgumentsAreChecked) {
  Harness h("shell");
  using nlohmann::ordered_json;
  auto r = h.app->callMethod("OpenExternalURL", ordered_json::array({42}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "OpenExternalURL: argument 1 must be a string");
  r = h.app->callMethod("SetDraggingOut", ordered_json::array());
  EXPECT_EQ(r.message(), "SetDraggingOut: argument 1 must be a boolean");
  r = h.app->callMethod("NoSuchMethod", ordered_json::array());
  EXPECT_EQ(r.message(), "unknown method \"NoSuchMethod\"");
  r = h.app->callMethod("GetState", ordered_json::array());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)["appMode"], "shell");
  r = h.app->callMethod("GetSystemLocale", ordered_json::array());
  EXPECT_EQ(*r, "en-US");
}

TEST(Bridge, StatesAreNumberedInTheOrderOfTheirPushes) {
  Harness h("shell");
  h.start();
  using nlohmann::ordered_json;
  auto asked = [&] {
    auto r = h.app->callMethod("GetState", ordered_json::array());
    EXPECT_TRUE(r.ok());
    return r.ok() ? (*r)["seq"].get<uint64_t>() : 0;
  };
  size_t before = h.eventCount();
  h.app->emitState();
  h.app->emitState();
  auto events = h.shell.events();
  ASSERT_EQ(events.size(), before + 2);
  uint64_t first = events[before]["seq"].get<uint64_t>();
  EXPECT_EQ(events[before + 1]["seq"].get<uint64_t>(), first + 1);
  // An asked-for state is as new as the latest push and older than the next.
  EXPECT_EQ(asked(), first + 1);
  h.app->emitState();
  EXPECT_EQ(h.shell.events().back()["seq"].get<uint64_t>(), first + 2);
  EXPECT_EQ(asked(), first + 2);
  // A change answers without a state: only pushes carry states to the page.
  auto r = h.app->callMethod("SetThemeMode", ordered_json::array({"dark"}));
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_TRUE(r->is_null());
  EXPECT_EQ(h.shell.events().back()["themeMode"], "dark");
  EXPECT_GT(h.shell.events().back()["seq"].get<uint64_t>(), first + 2);
  h.app->shutdown(h.shell);
}

TEST(CityLookUp, UsesTheSidebarsTestServerAndEndsAtShutdown) {
  using calventa::testing::ControllerExtras;
  ControllerExtras extras;
  extras.beforeConstruction = [](calventa::testing::PrivateHome& home) {
    home.environment()->set("CALVENTA_SIDEBAR_TEST_BASE", "http://127.0.0.1:9");
  };
  extras.tweak = [](app::AppDeps& deps) { deps.resolveWeatherLocation = nullptr; };
  Harness h("settings", false, false, extras);
  h.start();
  // Nothing listens on the discard port: the look-up fails there, not on the public service.
  auto r = h.app->page().SetSidebarWeatherLocation("Paris");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("http://127.0.0.1:9/v1/search"), std::string::npos) << r.message();
  h.app->shutdown(h.shell);
  // After shut-down a look-up ends at once.
  r = h.app->page().SetSidebarWeatherLocation("Paris");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("request cancelled"), std::string::npos) << r.message();
}

TEST(Bridge, EveryMethodOfTheSurfaceIsBound) {
  Harness h("shell");
  for (const char* m :
       {"GetState", "GetSystemLocale", "OpenExternalURL", "OpenDesktopItem", "DeleteDesktopItem",
        "ShowDesktopItemInFolder",
        "String", "QuitApp", "ExpandOrb", "CollapsePanel", "HideWindow", "ReturnToOrb",
        "SetDraggingOut", "OpenSettingsWindow", "ToggleDesktopIcons", "SetUISizePercent",
        "SetThemeMode", "SetGlobalHotkey", "ToggleAutoStart", "SetSidebarWeatherLocation",
        "SetSidebarNewsCategories", "RefreshSidebar", "LoadAppFolders", "SaveAppFolders",
        "GetAppFoldersModifiedUnixMilli", "LoadRecentOpens", "RecordRecentOpens"})
    EXPECT_TRUE(h.app->hasMethod(m)) << m;
}

TEST(DesktopIcons, ToggleFlipsAndEmits) {
  Harness h("shell", false, true);
  h.start();
  size_t before = h.shell.events().size();
  auto r = h.app->page().ToggleDesktopIcons();
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->DesktopIconsHidden);
  EXPECT_EQ(h.shell.events().size(), before + 1);
  h.fake.desktopIcons->fails = true;
  r = h.app->page().ToggleDesktopIcons();
  EXPECT_EQ(r.message(), "could not locate the desktop icon window");
  EXPECT_EQ(h.shell.events().size(), before + 1) << "nothing emitted on failure";
  h.app->shutdown(h.shell);
}

TEST(DesktopIcons, TrayToggleFlipsAndEmitsOnlyOnSuccess) {
  Harness h("shell", false, true);
  h.start();
  size_t before = h.shell.events().size();
  h.fake.tray->queue->tryPush({"toggle_desktop_icons"});
  for (int i = 0; i < 400 && h.shell.events().size() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(h.app->GetState().DesktopIconsHidden);
  EXPECT_EQ(h.shell.events().size(), before + 1);
  h.fake.desktopIcons->fails = true;
  h.fake.tray->queue->tryPush({"toggle_desktop_icons"});
  for (int i = 0; i < 400 && !h.shell.logged("failed to toggle desktop icons"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(h.shell.logged("failed to toggle desktop icons"));
  EXPECT_EQ(h.shell.events().size(), before + 1) << "nothing emitted on failure";
  h.app->shutdown(h.shell);
}

// Two threads emitting at once: the state built later reaches the page later,
// so the page never ends on a stale state.
TEST(State, PushesReachThePageInTheOrderTheyWereBuilt) {
  Harness h("shell", false, true);
  h.start();
  std::mutex mu;
  std::condition_variable cv;
  bool firstInside = false, releaseFirst = false;
  int emits = 0;
  h.shell.beforeEmit = [&](const nlohmann::ordered_json&) {
    std::unique_lock lock(mu);
    if (++emits != 1) return;
    firstInside = true;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return releaseFirst; });
  };
  std::thread first([&] { (void)h.app->page().SetThemeMode("light"); });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return firstInside; }));
  }
  std::thread second([&] { (void)h.app->page().SetThemeMode("dark"); });
  // Room for the second push to overtake the first, were it able to.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  {
    std::lock_guard lock(mu);
    releaseFirst = true;
  }
  cv.notify_all();
  first.join();
  second.join();
  h.shell.beforeEmit = nullptr;
  auto events = h.shell.events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.back()["themeMode"], "dark");
  h.app->shutdown(h.shell);
}

TEST(InstanceMessages, StateExpandAndCollapseReachTheController) {
  Harness shellProcess("shell");
  shellProcess.start();
  std::string reply = shellProcess.app->instanceMessage("state");
  ASSERT_TRUE(startsWith(reply, "ok ")) << reply;
  auto state = nlohmann::ordered_json::parse(reply.substr(3), nullptr, false);
  ASSERT_FALSE(state.is_discarded());
  EXPECT_EQ(state["viewMode"], "orb");
  EXPECT_EQ(shellProcess.app->instanceMessage("expand"), "ok");
  EXPECT_EQ(shellProcess.app->GetState().ViewMode, app::ViewMode::Panel);
  EXPECT_EQ(shellProcess.app->instanceMessage("collapse"), "ok");
  EXPECT_EQ(shellProcess.app->GetState().ViewMode, app::ViewMode::Orb);
  shellProcess.app->shutdown(shellProcess.shell);

  Harness settingsProcess("settings");
  settingsProcess.start();
  EXPECT_EQ(settingsProcess.app->instanceMessage("expand"), "error: not the shell process");
  settingsProcess.app->shutdown(settingsProcess.shell);
}

TEST(InstanceMessages, ActivateCloseAndUnknown) {
  Harness h("shell");
  EXPECT_EQ(h.app->instanceMessage("activate"), "error: not ready");
  h.start();
  h.app->modes().HideWindow();
  EXPECT_EQ(h.app->instanceMessage("activate"), "ok");
  EXPECT_TRUE(h.shell.mapped());
  EXPECT_EQ(h.app->instanceMessage("close"), "ok");
  EXPECT_TRUE(contains(h.shell.calls(), "close"));
  EXPECT_EQ(h.app->instanceMessage("explode"), "error: unknown message \"explode\"");
  h.app->shutdown(h.shell);
  h.app->modes().HideWindow();
  size_t calls = h.shell.calls().size();
  EXPECT_EQ(h.app->instanceMessage("activate"), "error: not ready")
      << "after shut-down the window shell is gone";
  EXPECT_EQ(h.shell.calls().size(), calls);
}

}  // namespace
