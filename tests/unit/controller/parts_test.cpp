// The controller's pure pieces: the method table's argument checks and the
// state built from the parts' reports.
#include <gtest/gtest.h>

#include "app/bound_methods.h"
#include "app/ui_state.h"

namespace calventa::app {
namespace {

using nlohmann::ordered_json;

TEST(MethodTable, ChecksEveryArgumentBeforeTheHandler) {
  int calls = 0;
  Args seen;
  MethodTable table({{"M", {ArgType::String, ArgType::Integer, ArgType::Boolean, ArgType::StringList,
                            ArgType::FolderList},
                      [&](const Args& a) -> Result<ordered_json> {
                        ++calls;
                        seen = a;
                        return ordered_json("done");
                      }}});
  struct Case {
    const char* args;
    const char* error;  // empty: the handler runs
  } cases[] = {
      {R"(["a", 3, true, ["x"], []])", ""},
      {R"(["a", 3.0, false, null, null])", ""},
      {R"(["a", 3.5, true, [], []])", "M: argument 2 must be an integer"},
      {R"([1, 3, true, [], []])", "M: argument 1 must be a string"},
      {R"(["a", 3, "yes", [], []])", "M: argument 3 must be a boolean"},
      {R"(["a", 3, true, ["x", 1], []])", "M: argument 4 must be a list of strings"},
      {R"(["a", 3, true, "x", []])", "M: argument 4 must be a list of strings"},
      {R"(["a", 3, true, [], {}])", "M: argument 5 must be a list of folders"},
      {R"(["a", 3, true, []])", "M: argument 5 must be a list of folders"},
      {R"({})", "M: argument 1 must be a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    calls = 0;
    auto r = table.call("M", ordered_json::parse(c.args));
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(r.ok()) << r.message();
      EXPECT_EQ(*r, "done");
      EXPECT_EQ(calls, 1);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.message(), c.error);
      EXPECT_EQ(calls, 0) << "no handler runs on a bad argument";
    }
  }
  ASSERT_TRUE(table.call("M", ordered_json::parse(R"(["a", 3.0, false, null, null])")).ok());
  EXPECT_EQ(std::get<int64_t>(seen[1]), 3);
  EXPECT_TRUE(std::get<std::vector<std::string>>(seen[3]).empty());
  EXPECT_EQ(std::get<ordered_json>(seen[4]), ordered_json::array());
  EXPECT_EQ(table.call("N", ordered_json::array()).message(), "unknown method \"N\"");
  EXPECT_EQ(table.names(), std::vector<std::string>{"M"});
}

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
