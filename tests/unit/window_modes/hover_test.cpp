// The hover monitor, one poll at a time on the fake clock (120 ms apart).
#include <gtest/gtest.h>

#include "modes_support.h"

namespace calventa::testing {
namespace {

// Polls n times, expecting the view mode to stay as it is.
void pollStaying(Modes& m, int n, const std::string& mode) {
  for (int i = 0; i < n; ++i) {
    m.poll();
    ASSERT_EQ(m.mode(), mode) << "after poll " << i + 1 << " of " << n;
  }
}

TEST(HoverDwell, ExpandsOnTheFourthStillPollNotTheThird) {
  Modes m;
  m.start();
  m.pointAtOrb();
  pollStaying(m, 3, "orb");  // 0, 120, 240 ms: the dwell is not over
  m.poll();                  // 360 ms
  EXPECT_EQ(m.mode(), "panel");
}

TEST(HoverDwell, EdgesOfTheOrbSquareCount) {
  Modes m;
  m.start();
  Rect orb = m.orbOnScreen();
  m.pointAt(orb.Right, orb.Bottom);  // one beyond the last pixel: still inside
  pollStaying(m, 3, "orb");
  m.poll();
  EXPECT_EQ(m.mode(), "panel");
}

TEST(HoverDwell, TheRingAroundTheOrbDoesNotCount) {
  Modes m;
  m.start();
  Rect orb = m.orbOnScreen();
  int64_t midY = (orb.Top + orb.Bottom) / 2, midX = (orb.Left + orb.Right) / 2;
  for (Point p : {Point{orb.Left - 10, midY}, Point{orb.Right + 10, midY},
                  Point{midX, orb.Top - 1}, Point{midX, orb.Bottom + 15}}) {
    SCOPED_TRACE(::testing::Message() << p.X << "," << p.Y);
    m.pointAt(p.X, p.Y);
    pollStaying(m, 8, "orb");
  }
}

TEST(HoverDwell, LeavingTheOrbForOnePollStartsAgain) {
  Modes m;
  m.start();
  m.pointAtOrb();
  pollStaying(m, 2, "orb");
  m.pointAt(0, 0);
  pollStaying(m, 1, "orb");
  m.pointAtOrb();
  pollStaying(m, 3, "orb");
  m.poll();
  EXPECT_EQ(m.mode(), "panel");
}

TEST(HoverDwell, AMovedWindowStartsAgain) {
  Modes m;
  m.start();
  m.pointAtOrb();
  pollStaying(m, 2, "orb");
  Rect w = m.window();
  m.setWindow(Rect{w.Left - 5, w.Top - 5, w.Right - 5, w.Bottom - 5});  // the orb still under the pointer
  pollStaying(m, 1, "orb");  // sees the move
  pollStaying(m, 3, "orb");  // a fresh dwell
  m.poll();
  EXPECT_EQ(m.mode(), "panel");
}

TEST(HoverDwell, NoExpansionWhileTheOrbIsDragged) {
  Modes m;
  m.start();
  m.pointAtOrb();
  for (int i = 0; i < 10; ++i) {
    Rect w = m.window();
    m.setWindow(Rect{w.Left - 3, w.Top, w.Right - 3, w.Bottom});
    m.pointAt(m.orbOnScreen().Left + 17, m.orbOnScreen().Top + 17);  // the pointer drags along
    pollStaying(m, 1, "orb");
  }
  pollStaying(m, 3, "orb");  // comes to rest: the dwell starts afresh
  m.poll();
  EXPECT_EQ(m.mode(), "panel");
}

TEST(HoverDwell, AFailedCursorReadLeavesTheDwellAlone) {
  Modes m;
  m.start();
  m.pointAtOrb();
  pollStaying(m, 2, "orb");
  m.fake.placement->cursorFails = true;
  pollStaying(m, 1, "orb");
  m.fake.placement->cursorFails = false;
  m.poll();  // 360 ms after the dwell began
  EXPECT_EQ(m.mode(), "panel");
}

TEST(HoverCollapse, PointerOffThePanelCollapsesAfterThePause) {
  Modes m;
  m.start();
  m.app->modes().ExpandOrb();
  ASSERT_EQ(m.mode(), "panel");
  m.pointAt(10, 10);
  pollStaying(m, 3, "panel");  // within the 360 ms after the expansion
  m.poll();
  EXPECT_EQ(m.mode(), "orb");
  EXPECT_EQ(m.lastRegion(), "ellipse 718,174 75x75");
}

TEST(HoverCollapse, TheWindowsRightAndBottomCoordinatesAreInside) {
  Modes m;
  m.start();
  m.app->modes().ExpandOrb();
  m.fake.clock->advance(400ms);
  Rect w = m.window();
  m.pointAt(w.Right, w.Bottom);
  pollStaying(m, 5, "panel");
  m.pointAt(w.Right + 1, w.Bottom);
  m.poll();
  EXPECT_EQ(m.mode(), "orb");
}

TEST(HoverCollapse, DraggingAnItemOutKeepsThePanelOpen) {
  Modes m;
  m.start();
  m.app->modes().ExpandOrb();
  m.fake.clock->advance(400ms);
  m.app->modes().setDraggingOut(true);
  m.pointAt(10, 10);
  pollStaying(m, 5, "panel");
  m.app->modes().setDraggingOut(false);
  m.poll();
  EXPECT_EQ(m.mode(), "orb");
}

constexpr auto kHotkey = app::WindowModes::PanelRequest::Hotkey;

// The hotkey opens the panel wherever the pointer is: it must not fold on
// the first look that finds the pointer off it.
TEST(KeyboardPanel, StaysOpenWithThePointerAwayUntilThePointerEntersAndLeaves) {
  Modes m;
  m.start();
  m.pointAt(1900, 1000);
  m.app->modes().presentPanel(kHotkey);
  ASSERT_EQ(m.mode(), "panel");
  pollStaying(m, 20, "panel");  // 2.4 s
  Rect w = m.window();
  m.pointAt(w.Left + 20, w.Top + 20);
  pollStaying(m, 2, "panel");
  m.pointAt(1900, 1000);
  m.poll();
  EXPECT_EQ(m.mode(), "orb");
}

TEST(KeyboardPanel, FoldsWhenTheFocusGoesToAnotherWindow) {
  Modes m;
  m.start();
  m.pointAt(1900, 1000);
  m.app->modes().presentPanel(kHotkey);
  // Focus lost before the panel ever had it (a refusing window manager) keeps it.
  m.app->focusChanged(false);
  pollStaying(m, 6, "panel");
  m.app->focusChanged(true);
  pollStaying(m, 6, "panel");
  m.app->focusChanged(false);
  m.poll();
  EXPECT_EQ(m.mode(), "orb");

  // The focus can come while the panel is still being laid out.
  m.app->focusChanged(true);
  m.app->modes().presentPanel(kHotkey);
  pollStaying(m, 6, "panel");
  m.app->focusChanged(false);
  m.poll();
  EXPECT_EQ(m.mode(), "orb");
}

TEST(KeyboardPanel, TheHotkeyAgainFoldsAFocusedPanelAndShowsAnUnfocusedOne) {
  Modes m;
  m.start();
  m.pointAt(1900, 1000);
  m.app->modes().presentPanel(kHotkey);
  m.shell.setFocused(false);
  m.app->modes().presentPanel(kHotkey);
  EXPECT_EQ(m.mode(), "panel");
  pollStaying(m, 6, "panel");
  m.shell.setFocused(true);
  m.app->modes().presentPanel(kHotkey);
  EXPECT_EQ(m.mode(), "orb");
}

TEST(KeyboardPanel, AHoverExpansionAfterwardsFollowsThePointerAgain) {
  Modes m;
  m.start();
  m.pointAt(1900, 1000);
  m.app->modes().presentPanel(kHotkey);
  pollStaying(m, 4, "panel");
  m.app->modes().CollapsePanel();  // Escape
  ASSERT_EQ(m.mode(), "orb");
  m.fake.clock->advance(1s);
  m.pointAtOrb();
  pollStaying(m, 3, "orb");
  m.poll();
  ASSERT_EQ(m.mode(), "panel");
  m.fake.clock->advance(400ms);
  m.pointAt(1900, 1000);
  m.poll();
  EXPECT_EQ(m.mode(), "orb");
}

TEST(HoverMonitor, SettingsViewNeverExpandsOrCollapses) {
  Modes m("shell", true);  // the debug-show flag starts in the settings view
  m.start();
  ASSERT_EQ(m.mode(), "settings");
  Rect w = m.app->modes().frame().currentWindowRect();
  m.pointAt(w.Left + 5, w.Top + 5);
  pollStaying(m, 6, "settings");
  m.pointAt(w.Right + 100, w.Bottom + 100);
  pollStaying(m, 6, "settings");
}

TEST(HoverMonitor, AHiddenWindowIsLeftAsItIs) {
  Modes m;
  m.start();
  m.app->modes().HideWindow();
  ASSERT_FALSE(m.shell.mapped());
  size_t calls = m.shell.calls().size(), regions = m.regions().size();
  m.pointAtOrb();
  pollStaying(m, 8, "orb");  // would expand a visible orb
  EXPECT_EQ(m.shell.calls().size(), calls);
  EXPECT_EQ(m.regions().size(), regions);

  m.shell.setMapped(true);
  m.app->modes().ExpandOrb();
  m.app->modes().HideWindow();
  calls = m.shell.calls().size();
  regions = m.regions().size();
  m.fake.clock->advance(400ms);
  m.pointAt(10, 10);
  pollStaying(m, 8, "panel");  // would collapse a visible panel
  EXPECT_EQ(m.shell.calls().size(), calls);
  EXPECT_EQ(m.regions().size(), regions);
  EXPECT_FALSE(m.shell.mapped());

  // The hotkey then only shows the panel again.
  m.app->modes().presentPanel();
  EXPECT_TRUE(m.shell.mapped());
  EXPECT_EQ(m.mode(), "panel");
  EXPECT_EQ(m.regions().size(), regions);
}

}  // namespace
}  // namespace calventa::testing
