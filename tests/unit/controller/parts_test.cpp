// The controller's pure pieces: the state built from the parts' reports.
#include <gtest/gtest.h>

#include "app/ui_state.h"

namespace calventa::app {
namespace {

using nlohmann::ordered_json;

TEST(BuildUIState, StatusBaseKeyFollowsProfileAndTray) {
  struct Case {
    AppMode mode;
    bool trayStarted, trayConnected;
    const char* key;
    const char* stage;
  } cases[] = {
      {AppMode::Settings, false, false, "status.settingsStandalone", "Calventa Settings"},
      {AppMode::Shell, false, false, "status.trayStarting", "Desktop Orb Surface"},
      {AppMode::Shell, true, true, "status.shellReady", "Desktop Orb Surface"},
      {AppMode::Shell, true, false, "status.trayDisconnected", "Desktop Orb Surface"},
  };
  for (const auto& c : cases) {
    StateParts p;
    p.appMode = c.mode;
    p.trayStarted = c.trayStarted;
    p.trayConnected = c.trayConnected;
    UIState s = buildUIState(p);
    EXPECT_EQ(s.StatusKey, c.key);
    EXPECT_EQ(s.Stage, c.stage);
    EXPECT_EQ(s.TrayConnected, c.trayConnected);
  }
}

TEST(BuildUIState, CopiesEveryPartAndSpellsEnumsInJson) {
  StateParts p;
  p.view = WindowView{ViewMode::Panel, Placement::Right, true, 793, 423, 20, 174};
  p.settings.UISizePercent = 120;
  p.settings.GlobalHotkey = "Ctrl+Alt+K";
  p.settings.ThemeMode = "dark";
  p.desktopIconsHidden = true;
  p.autoStartEnabled = true;
  p.pageReady = true;
  p.locale = "zh-CN";
  p.desktop.Ready = true;
  UIState s = buildUIState(p);
  ordered_json j = s;
  EXPECT_EQ(j["appMode"], "shell");
  EXPECT_EQ(j["viewMode"], "panel");
  EXPECT_EQ(j["panelPlacement"], "right");
  EXPECT_EQ(j["popupWidth"], 793);
  EXPECT_EQ(j["popupHeight"], 423);
  EXPECT_EQ(j["orbLeft"], 20);
  EXPECT_EQ(j["orbTop"], 174);
  EXPECT_EQ(j["uiSizePercent"], 120);
  EXPECT_EQ(j["globalHotkey"], "Ctrl+Alt+K");
  EXPECT_EQ(j["themeMode"], "dark");
  EXPECT_EQ(j["desktopIconsHidden"], true);
  EXPECT_EQ(j["autoStartEnabled"], true);
  EXPECT_EQ(j["windowReady"], true);
  EXPECT_EQ(j["windowVisible"], true);
  EXPECT_EQ(j["locale"], "zh-CN");
  EXPECT_EQ(j["statusKey"], "status.panelExpanded");
}

TEST(ViewTypes, TextRoundTrips) {
  for (auto m : {ViewMode::Orb, ViewMode::Panel, ViewMode::Settings})
    EXPECT_EQ(viewModeFromString(toString(m)), m);
  for (auto p : {Placement::Left, Placement::Right}) EXPECT_EQ(placementFromString(toString(p)), p);
  for (auto m : {AppMode::Shell, AppMode::Settings}) EXPECT_EQ(appModeFromString(toString(m)), m);
  EXPECT_FALSE(viewModeFromString("Orb"));
  EXPECT_FALSE(placementFromString(""));
  EXPECT_FALSE(appModeFromString("settings "));
}

}  // namespace
}  // namespace calventa::app
