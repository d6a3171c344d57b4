// The orb presentation, expansion and collapse on a 1920 x 1040 work area.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <functional>
#include <vector>

#include "modes_support.h"

namespace calventa::testing {
namespace {

const Rect kDefaultShell{1123, 308, 1916, 731};
const char* kDefaultEllipse = "ellipse 718,174 75x75";

size_t countOf(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
    return c.rfind(prefix, 0) == 0;
  }));
}

TEST(OrbPresentation, ClipsTheShellToTheOrbAtTheRightEdge) {
  Modes m;
  m.start();
  auto s = m.state();
  EXPECT_EQ(s.ViewMode, app::ViewMode::Orb);
  EXPECT_EQ(s.PanelPlacement, app::Placement::Left);
  EXPECT_TRUE(s.WindowVisible);
  EXPECT_EQ(s.OrbLeft, 738);
  EXPECT_EQ(s.OrbTop, 194);
  EXPECT_EQ(m.window(), kDefaultShell);
  EXPECT_EQ(m.orbOnScreen(), (Rect{1861, 502, 1896, 537})) << "24 px from the right edge, centred";
  EXPECT_EQ(m.lastRegion(), kDefaultEllipse);
  auto calls = m.shell.calls();
  EXPECT_GE(countOf(calls, "topmost:on"), 1u);
  EXPECT_GE(countOf(calls, "event:calventa:state"), 1u);
}

// What presenting the orb once more does after each way of reaching the orb:
// the same shown orb again sends no state, waits no pause and clips nothing;
// anything that changed or may have changed it is presented in full.
TEST(OrbPresentation, TheShownOrbAgainIsLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<void(Modes&)> before;
    bool full;
  };
  const std::vector<Case> cases = {
      {"at rest", [](Modes&) {}, false},
      {"after the panel folded back", [](Modes& m) {
         m.app->modes().ExpandOrb();
         m.app->modes().CollapsePanel();
       }, false},
      {"hidden", [](Modes& m) { m.app->modes().HideWindow(); }, true},
      {"unmapped behind its back", [](Modes& m) { m.shell.setMapped(false); }, true},
      {"after the settings view", [](Modes& m) { m.app->modes().showSettingsWindow(); }, true},
      {"on a screen of another scale", [](Modes& m) { m.fake.placement->scale = 2.0; }, true},
      {"after a clip that failed", [](Modes& m) {
         m.app->modes().HideWindow();
         m.fake.placement->regionFails = true;
         m.app->modes().showOrbWindow();
         m.fake.placement->regionFails = false;
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Modes m;
    m.start();
    c.before(m);
    size_t states = countOf(m.shell.calls(), "event:calventa:state");
    size_t regions = m.regions().size();
    auto t0 = m.fake.clock->now();
    m.app->modes().showOrbWindow();
    EXPECT_EQ(m.mode(), "orb");
    EXPECT_TRUE(m.shell.mapped());
    EXPECT_EQ(countOf(m.shell.calls(), "event:calventa:state") - states, c.full ? 1u : 0u);
    EXPECT_EQ(m.regions().size() - regions, c.full ? 1u : 0u);
    EXPECT_EQ(m.fake.clock->now() - t0, c.full ? 24ms : 0ms);
    if (c.full) EXPECT_EQ(m.lastRegion().rfind("ellipse ", 0), 0u) << m.lastRegion();
  }
}

// The hotkey from the shown orb: one state, one pause, straight to the panel.
TEST(OrbPresentation, HotkeyFromTheShownOrbWaitsOnePause) {
  Modes m;
  m.start();
  size_t states = countOf(m.shell.calls(), "event:calventa:state");
  auto t0 = m.fake.clock->now();
  m.app->modes().presentPanel();
  EXPECT_EQ(m.mode(), "panel");
  EXPECT_EQ(m.lastRegion(), "rect 793x423");
  EXPECT_EQ(countOf(m.shell.calls(), "event:calventa:state") - states, 1u);
  EXPECT_EQ(m.fake.clock->now() - t0, 24ms);
}

TEST(Expansion, OpensBesideTheOrbAndCollapsesInPlace) {
  Modes m;
  m.start();
  m.app->modes().ExpandOrb();
  auto s = m.state();
  EXPECT_EQ(s.ViewMode, app::ViewMode::Panel);
  EXPECT_EQ(s.PanelPlacement, app::Placement::Left);
  EXPECT_EQ(s.PopupWidth, 793);
  EXPECT_EQ(s.PopupHeight, 423);
  EXPECT_EQ(m.window(), kDefaultShell) << "the orb stays put";
  EXPECT_EQ(m.lastRegion(), "rect 793x423");
  EXPECT_TRUE(m.shell.logged("ExpandOrb: anchorRect={Left:1861 Top:502 Right:1896 Bottom:537}, "
                             "shellRect={Left:1123 Top:308 Right:1916 Bottom:731}, placement=left"));

  m.app->modes().CollapsePanel();
  s = m.state();
  EXPECT_EQ(s.ViewMode, app::ViewMode::Orb);
  EXPECT_EQ(s.PopupWidth, 793) << "the window keeps its size";
  EXPECT_EQ(m.window(), kDefaultShell) << "and its position";
  EXPECT_EQ(m.lastRegion(), kDefaultEllipse);
  auto calls = m.shell.calls();
  EXPECT_EQ(countOf(calls, "script:window.CalventaPrepareCollapse && "
                           "window.CalventaPrepareCollapse(738, 194);"),
            1u);
}

TEST(Expansion, OrbAtTheLeftEdgeOpensToTheRight) {
  Modes m;
  m.start();
  m.setWindow(Rect{-718, 308, 75, 731});  // the orb dragged to x = 20
  m.app->modes().ExpandOrb();
  auto s = m.state();
  EXPECT_EQ(s.ViewMode, app::ViewMode::Panel);
  EXPECT_EQ(s.PanelPlacement, app::Placement::Right);
  EXPECT_EQ(s.OrbLeft, 20);
  EXPECT_EQ(m.window(), (Rect{0, 308, 793, 731}));
  EXPECT_EQ(m.orbOnScreen(), (Rect{20, 502, 55, 537})) << "the orb stays put";

  m.app->modes().CollapsePanel();
  EXPECT_EQ(m.lastRegion(), "ellipse 0,174 75x75");
}

TEST(Expansion, OrbNearTheTopPushesTheShellDown) {
  Modes m;
  m.start();
  m.setWindow(Rect{1123, -184, 1916, 239});  // the orb dragged to y = 10
  m.app->modes().ExpandOrb();
  auto s = m.state();
  EXPECT_EQ(s.PanelPlacement, app::Placement::Left);
  EXPECT_EQ(s.OrbTop, 0) << "a negative offset is stored as 0";
  EXPECT_EQ(m.window(), (Rect{1123, 16, 1916, 439}));
  EXPECT_EQ(m.orbOnScreen().Top, 16) << "the orb is drawn at the top of the shell";
}

TEST(Expansion, OnlyFromTheOrb) {
  Modes m;
  m.start();
  m.app->modes().ExpandOrb();
  ASSERT_EQ(m.mode(), "panel");
  size_t regions = m.regions().size(), calls = m.shell.calls().size();
  m.app->modes().ExpandOrb();
  EXPECT_EQ(m.mode(), "panel");
  EXPECT_EQ(m.regions().size(), regions);
  EXPECT_EQ(m.shell.calls().size(), calls);

  m.app->modes().CollapsePanel();
  ASSERT_EQ(m.mode(), "orb");
  regions = m.regions().size();
  m.app->modes().CollapsePanel();
  EXPECT_EQ(m.regions().size(), regions) << "collapse only from the panel";

  Modes settings("settings");
  settings.start();
  ASSERT_EQ(settings.mode(), "settings");
  size_t before = settings.regions().size();
  settings.app->modes().ExpandOrb();
  settings.app->modes().CollapsePanel();
  EXPECT_EQ(settings.mode(), "settings");
  EXPECT_EQ(settings.regions().size(), before);
}

TEST(Transitions, RequestsWhileOneRunsAreDropped) {
  Modes m;
  m.start();
  // Inside the expansion's pause, the state is already "panel".
  m.duringPause = [&] {
    m.app->modes().CollapsePanel();
    m.app->modes().showOrbWindow();
    m.app->modes().ExpandOrb();
    m.pointAt(0, 0);
    m.app->hoverMonitor().poll();
  };
  m.app->modes().ExpandOrb();
  EXPECT_FALSE(m.duringPause) << "the pause ran the requests";
  EXPECT_EQ(m.mode(), "panel");
  EXPECT_EQ(m.regions().back(), "rect 793x423");
  EXPECT_EQ(countOf(m.regions(), "rect"), 1u) << "nothing but the expansion's own region";
  EXPECT_EQ(countOf(m.shell.calls(), "script:window.CalventaPrepareCollapse"), 0u);

  // And the other way round; afterwards transitions run again.
  m.duringPause = [&] { m.app->modes().ExpandOrb(); };
  m.app->modes().CollapsePanel();
  EXPECT_EQ(m.mode(), "orb");
  m.app->modes().ExpandOrb();
  EXPECT_EQ(m.mode(), "panel");
}

TEST(Transitions, FailedMoveAndResizeFallsBackToTheWindowShell) {
  Modes m;
  m.fake.placement->boundsFail = true;
  m.start();
  auto calls = m.shell.calls();
  auto pos = std::find(calls.begin(), calls.end(), "position 1123,308");
  auto size = std::find(calls.begin(), calls.end(), "size 793x423");
  ASSERT_NE(pos, calls.end());
  ASSERT_NE(size, calls.end());
  EXPECT_LT(pos, size) << "position first, then size";
  EXPECT_EQ(m.mode(), "orb");
  EXPECT_EQ(m.lastRegion(), kDefaultEllipse);
}

TEST(Transitions, TheWindowShellFallbackGetsLogicalPixels) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Modes m;
    m.fake.placement->scale = scale;
    m.fake.placement->boundsFail = true;
    m.start();
    m.app->modes().ExpandOrb();
    ASSERT_EQ(m.mode(), "panel");
    // The panel's rectangle on the screen, and what the shell was asked for.
    app::WindowView v = m.app->modes().geometry().view();
    Rect orb = m.app->modes().geometry().orbRect();
    int64_t left = orb.Left - app::scaleDimension(v.orbLeft, scale);
    int64_t top = orb.Top - app::scaleDimension(v.orbTop, scale);
    auto calls = m.shell.calls();
    std::string size = "size " + std::to_string(v.width) + "x" + std::to_string(v.height);
    EXPECT_NE(std::find(calls.begin(), calls.end(), size), calls.end()) << size;
    int x = 0, y = 0;
    for (const auto& c : calls) std::sscanf(c.c_str(), "position %d,%d", &x, &y);
    EXPECT_NEAR(x * scale, left, scale);
    EXPECT_NEAR(y * scale, top, scale);
  }
}

TEST(Transitions, HideKeepsTheModeAndReturnToOrbPresentsIt) {
  Modes m;
  m.start();
  m.app->modes().ExpandOrb();
  m.app->modes().HideWindow();
  EXPECT_FALSE(m.shell.mapped());
  EXPECT_EQ(m.mode(), "panel");
  m.app->modes().ReturnToOrb();
  EXPECT_TRUE(m.shell.mapped());
  EXPECT_EQ(m.mode(), "orb");
  EXPECT_EQ(m.lastRegion(), kDefaultEllipse);
}

}  // namespace
}  // namespace calventa::testing
