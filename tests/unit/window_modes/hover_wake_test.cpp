// The hover monitor sleeps while nothing can happen and wakes on pointer
// notices and transitions: ticks driven by hand on the fake clock.
#include <gtest/gtest.h>

#include <functional>

#include "app/hover_monitor.h"
#include "platform/unsupported.h"
#include "modes_support.h"

namespace calventa::testing {
namespace {

using app::HoverSeen;

TEST(HoverWake, WhatATickSawDecidesWhetherTheNextCanMatter) {
  struct Case {
    HoverSeen seen;
    bool next;
  };
  const Case cases[] = {
      {HoverSeen::Inactive, false},     {HoverSeen::Busy, true},
      {HoverSeen::Paused, true},        {HoverSeen::Unreadable, true},
      {HoverSeen::OrbAway, false},      {HoverSeen::OrbMoved, true},
      {HoverSeen::OrbDwelling, true},   {HoverSeen::OrbExpanding, true},
      {HoverSeen::PanelInside, false},  {HoverSeen::PanelHeldOpen, false},
      {HoverSeen::PanelLeft, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::hoverNeedsNextTick(c.seen), c.next) << app::toString(c.seen);
}

// What each tick sees along a hover, as the monitor reports it.
TEST(HoverWake, TicksSeeTheDwellThePauseAndThePanel) {
  Modes m;
  m.start();
  m.pointAtOrb();
  auto& monitor = m.app->hoverMonitor();
  EXPECT_EQ(monitor.poll(), HoverSeen::OrbDwelling);
  m.fake.clock->advance(300ms);
  EXPECT_EQ(monitor.poll(), HoverSeen::OrbExpanding);
  EXPECT_EQ(m.mode(), "panel");
  EXPECT_EQ(monitor.poll(), HoverSeen::Paused);
  m.fake.clock->advance(400ms);
  EXPECT_EQ(monitor.poll(), HoverSeen::PanelInside);
  m.app->modes().setDraggingOut(true);
  m.pointAt(5, 5);
  EXPECT_EQ(monitor.poll(), HoverSeen::PanelHeldOpen);
  m.app->modes().setDraggingOut(false);
  EXPECT_EQ(monitor.poll(), HoverSeen::PanelLeft);
  EXPECT_EQ(m.mode(), "orb");
  m.fake.clock->advance(400ms);
  EXPECT_EQ(monitor.poll(), HoverSeen::OrbAway);
  m.fake.placement->cursorFails = true;
  EXPECT_EQ(monitor.poll(), HoverSeen::Unreadable);
}

TEST(HoverWake, AStillPointerRunsNoTicks) {
  Modes m;
  m.start();
  m.pointAt(300, 300);
  EXPECT_LE(m.ticksUntilAsleep(), 4);
  EXPECT_FALSE(m.app->hoverMonitor().awake());
  EXPECT_FALSE(m.app->hoverMonitor().polling());
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(m.tick()) << "a tick ran at rest, " << i * 120 << " ms on";
  EXPECT_EQ(m.mode(), "orb");
}

TEST(HoverWake, OneNoticeOntoTheOrbExpandsOnTheFourthTick) {
  Modes m;
  m.start();
  m.ticksUntilAsleep();
  m.pointAtOrb();
  m.notice();  // the pointer stops on the orb: no notice after this one
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m.tick()) << "tick " << i + 1;
    ASSERT_EQ(m.mode(), "orb") << "tick " << i + 1;
  }
  ASSERT_TRUE(m.tick());
  EXPECT_EQ(m.mode(), "panel");
  m.ticksUntilAsleep();  // the pause, then the pointer rests on the panel
  EXPECT_FALSE(m.app->hoverMonitor().awake());
  EXPECT_EQ(m.mode(), "panel");
}

TEST(HoverWake, PassingOverTheOrbExpandsNothingAndSleeps) {
  Modes m;
  m.start();
  m.ticksUntilAsleep();
  m.pointAtOrb();
  m.notice();
  ASSERT_TRUE(m.tick());  // the dwell starts
  m.pointAt(200, 200);
  m.notice();
  ASSERT_TRUE(m.tick());
  EXPECT_FALSE(m.tick());
  for (int i = 0; i < 20; ++i) ASSERT_FALSE(m.tick());
  EXPECT_EQ(m.mode(), "orb");
}

TEST(HoverWake, NoticesDuringATickKeepTheTicksGoing) {
  Modes m;
  m.start();
  m.ticksUntilAsleep();
  m.pointAt(200, 200);
  m.notice();
  for (int i = 0; i < 10; ++i) {  // a pointer in motion sends notices all the time
    ASSERT_TRUE(m.tick()) << i;
    m.notice();
  }
  EXPECT_TRUE(m.tick());  // the tick after the last notice
  EXPECT_FALSE(m.tick());
}

// Every way the pointer or the window can come to need a tick, from a
// sleeping monitor: the trigger wakes it, the rules run, it sleeps again.
constexpr auto kHotkey = app::WindowModes::PanelRequest::Hotkey;

TEST(HoverWake, EachWakeLeadsToTheRuleAndBackToSleep) {
  struct Case {
    const char* name;
    std::function<void(Modes&)> prepare;  // ends in the state to wake from
    std::function<void(Modes&)> trigger;
    const char* modeAfter;
  };
  auto expandWithPointerOn = [](Modes& m) {
    m.app->modes().ExpandOrb();
    m.pointAtOrb();
  };
  const Case cases[] = {
      {"pointer rests on the orb", [](Modes& m) { m.pointAt(200, 200); },
       [](Modes& m) {
         m.pointAtOrb();
         m.notice();
       },
       "panel"},
      {"pointer leaves the panel", expandWithPointerOn,
       [](Modes& m) {
         m.pointAt(10, 10);
         m.notice();
       },
       "orb"},
      // Opened from the keyboard, the panel waits for the pointer, asleep.
      {"hotkey with the pointer elsewhere: the panel opens and stays",
       [](Modes& m) { m.pointAt(10, 10); }, [](Modes& m) { m.app->modes().presentPanel(kHotkey); }, "panel"},
      // Asked for by a message, the hover rule applies at once.
      {"calventactl expand with the pointer elsewhere", [](Modes& m) { m.pointAt(10, 10); },
       [](Modes& m) { ASSERT_EQ(m.app->instanceMessage("expand"), "ok"); }, "orb"},
      {"a hidden panel shown again with the pointer elsewhere",
       [](Modes& m) {
         m.app->modes().ExpandOrb();
         m.app->modes().HideWindow();
         m.pointAt(10, 10);
       },
       [](Modes& m) { m.app->modes().presentPanel(kHotkey); }, "panel"},
      {"the hotkey's panel loses the focus to another window",
       [](Modes& m) {
         m.pointAt(10, 10);
         m.app->modes().presentPanel(kHotkey);
         m.app->focusChanged(true);
       },
       [](Modes& m) { m.app->focusChanged(false); }, "orb"},
      {"a drag out of the panel ends off it",
       [](Modes& m) {
         m.app->modes().ExpandOrb();
         m.app->modes().setDraggingOut(true);
         m.pointAt(10, 10);
       },
       [](Modes& m) { m.app->modes().setDraggingOut(false); }, "orb"},
      {"the window moves under a still pointer",
       [](Modes& m) {
         Rect orb = m.orbOnScreen();
         m.pointAt(orb.Left - 60, (orb.Top + orb.Bottom) / 2);
       },
       [](Modes& m) {
         Rect w = m.window();
         m.setWindow(Rect{w.Left - 60, w.Top, w.Right - 60, w.Bottom});
         m.notice();  // the window change comes as a notice too
       },
       "panel"},
      {"the panel collapsed from the tray with the pointer on the orb", expandWithPointerOn,
       [](Modes& m) { m.app->modes().CollapsePanel(); }, "panel"},
      {"settings view", [](Modes& m) { m.app->modes().showSettingsWindow(); },
       [](Modes& m) {
         m.pointAt(10, 10);
         m.notice();
       },
       "settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Modes m;
    m.start();
    c.prepare(m);
    m.ticksUntilAsleep();
    ASSERT_FALSE(m.app->hoverMonitor().awake());
    for (int i = 0; i < 10; ++i) ASSERT_FALSE(m.tick());
    c.trigger(m);
    EXPECT_TRUE(m.app->hoverMonitor().awake());
    int ran = m.ticksUntilAsleep();
    EXPECT_GE(ran, 1);
    EXPECT_FALSE(m.app->hoverMonitor().awake()) << "still ticking after " << ran << " ticks";
    EXPECT_EQ(m.mode(), c.modeAfter);
  }
}

TEST(HoverWake, WithoutPointerNoticesItPollsThroughout) {
  Modes m;
  m.fake.pointerMotion->startFails = true;
  m.start();
  m.pointAt(300, 300);
  EXPECT_TRUE(m.app->hoverMonitor().polling());
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(m.tick()) << i;
  m.pointAtOrb();  // no notice: the polls find it
  for (int i = 0; i < 4; ++i) m.tick();
  EXPECT_EQ(m.mode(), "panel");
}

TEST(HoverWake, APlatformWithoutNoticesPolls) {
  for (bool none : {true, false}) {
    SCOPED_TRACE(none ? "no pointer source" : "the unsupported pointer source");
    Controller c("shell", false, true, ControllerExtras{false, true, {}, [none](app::AppDeps& d) {
                   if (none) d.platform.pointerMotion = nullptr;
                   else d.platform.pointerMotion = std::make_shared<platform::UnsupportedPointerMotion>();
                 }});
    c.start();
    EXPECT_TRUE(c.app->hoverMonitor().polling());
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(c.app->hoverMonitor().runDueTick());
      c.fake.clock->advance(120ms);
    }
  }
}

TEST(HoverWake, StartsTheNoticesOnceAndStopsThemFirst) {
  Modes m;
  m.start();
  m.app->hoverMonitor().start(0ms);
  EXPECT_EQ(m.fake.pointerMotion->starts, 1);
  m.app->hoverMonitor().stop();
  m.app->hoverMonitor().stop();
  EXPECT_EQ(m.fake.pointerMotion->stops, 1);
  EXPECT_FALSE(m.fake.pointerMotion->notice());
}

TEST(HoverWake, TheSettingsProcessListensToNothing) {
  Modes m("settings");
  m.start();
  EXPECT_EQ(m.fake.pointerMotion->starts, 0);
}

}  // namespace
}  // namespace calventa::testing
