// Placement across monitors and scales: a monitor that goes away, a small
// work area, an orb across two monitors, fractional DPI scales.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/orb_place.h"
#include "app/window_geometry.h"
#include "modes_support.h"

namespace calventa::testing {
namespace {

using Monitor = fakes::FakePlacement::Monitor;

const Monitor kLeft{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
const Monitor kRight{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}};
// Twice the reference area: every metric doubles there.
const Monitor kBigRight{{1920, 0, 5760, 2160}, {1920, 0, 5760, 2080}};

// The orb's square on the screen at scale s, as the window and the state place it.
Rect orbAt(Modes& m, double s) {
  Rect w = m.window();
  auto st = m.state();
  auto metrics = m.app->modes().geometry().metrics();
  Rect r;
  r.Left = w.Left + app::scaleDimension(st.OrbLeft, s);
  r.Top = w.Top + app::scaleDimension(st.OrbTop, s);
  r.Right = r.Left + app::scaleDimension(metrics.orbWidth, s);
  r.Bottom = r.Top + app::scaleDimension(metrics.orbHeight, s);
  return r;
}

// Drags the window so that the orb's left edge is at x, and lets the hover
// monitor see the orb there.
void dragOrbTo(Modes& m, int64_t x) {
  Rect w = m.window();
  int64_t dx = x - orbAt(m, 1.0).Left;
  m.setWindow(Rect{w.Left + dx, w.Top, w.Right + dx, w.Bottom});
  m.pointAt(5, 5);
  m.poll();
}

std::string caseName(double scale, int64_t percent, const Rect& wa) {
  return "scale " + std::to_string(scale) + ", " + std::to_string(percent) + " %, " + wa.str();
}

bool inside(const Rect& r, const Rect& area) {
  return r.Left >= area.Left && r.Right <= area.Right && r.Top >= area.Top && r.Bottom <= area.Bottom;
}

// The panel and the orb of the shell: the shell less the inset beyond the orb.
Rect panelAndOrb(Modes& m, double s) {
  Rect w = m.window();
  int64_t inset = app::scaleDimension(20, s);
  if (m.state().PanelPlacement == app::Placement::Left) w.Right -= inset;
  else w.Left += inset;
  return w;
}

TEST(Monitors, AnOrbWhoseMonitorIsGoneMovesToTheNearestPlaceOnTheOneLeft) {
  Modes m;
  m.fake.placement->monitors = {kLeft, kRight};
  m.start();
  dragOrbTo(m, 2383);
  ASSERT_EQ(orbAt(m, 1.0).Left, 2383);

  m.fake.placement->changeMonitors({kLeft});
  ASSERT_TRUE(m.tick()) << "a monitor change wakes the hover monitor";
  EXPECT_EQ(m.mode(), "orb");
  EXPECT_EQ(orbAt(m, 1.0), (Rect{1885, 502, 1920, 537})) << "right edge, same height";
  EXPECT_EQ(m.lastRegion(), "ellipse 718,174 75x75");

  // The hotkey then shows the whole panel on that monitor.
  m.app->modes().presentPanel();
  EXPECT_EQ(m.mode(), "panel");
  EXPECT_TRUE(inside(panelAndOrb(m, 1.0), kLeft.workArea)) << m.window().str();
  EXPECT_EQ(orbAt(m, 1.0).Left, 1885);
}

TEST(Monitors, ChangesThatLeaveTheOrbOnAMonitorMoveNothing) {
  Modes m;
  m.fake.placement->monitors = {kLeft, kRight};
  m.start();
  Rect before = m.window();
  size_t regions = m.regions().size();
  m.fake.placement->changeMonitors({kLeft});  // the orb is on the one that stays
  m.tick();
  EXPECT_EQ(m.window(), before);
  EXPECT_EQ(m.regions().size(), regions);
}

TEST(Monitors, AHiddenOrbIsPlacedWhenTheHotkeyShowsIt) {
  Modes m;
  m.fake.placement->monitors = {kLeft, kRight};
  m.start();
  dragOrbTo(m, 2383);
  m.app->modes().HideWindow();
  m.fake.placement->changeMonitors({kLeft});
  m.tick();
  m.app->modes().presentPanel();
  EXPECT_EQ(m.mode(), "panel");
  EXPECT_TRUE(inside(panelAndOrb(m, 1.0), kLeft.workArea)) << m.window().str();
  EXPECT_EQ(orbAt(m, 1.0), (Rect{1885, 502, 1920, 537}));
}

// 1366 x 768 at 150 % with the orb in the middle: neither side has room for
// the panel; the shell moves inside the work area, the pointer still on it.
TEST(Monitors, SmallWorkAreaKeepsTheWholePanelInside) {
  const Rect wa{0, 0, 1366, 768};
  for (int64_t x : {0, 300, 664, 1000, 1329}) {
    SCOPED_TRACE("orb at x " + std::to_string(x));
    Modes m;
    m.fake.placement->workArea = wa;
    m.start();
    ASSERT_TRUE(m.app->page().SetUISizePercent(150));
    m.fake.clock->advance(400ms);
    dragOrbTo(m, x);
    Rect orb = orbAt(m, 1.0);
    m.pointAt(orb.Left + 10, orb.Top + 10);
    m.app->modes().ExpandOrb();
    ASSERT_EQ(m.mode(), "panel");
    Rect shell = m.window();
    EXPECT_TRUE(inside(panelAndOrb(m, 1.0), wa)) << shell.str();
    EXPECT_GE(shell.Top, 16);
    EXPECT_LE(shell.Bottom, 768 - 16);
    EXPECT_TRUE(shell.Left <= orb.Left + 10 && orb.Left + 10 < shell.Right) << "the pointer is on the shell";
    m.fake.clock->advance(400ms);
    m.poll();
    EXPECT_EQ(m.mode(), "panel") << "the pointer on the moved shell keeps it open";
  }
}

// The orb straddles two monitors of different sizes: the one it overlaps
// most gives both its size and the work area of the layout.
TEST(Monitors, AnOrbAcrossTwoMonitorsTakesOneMonitorForSizeAndPlace) {
  Modes m;
  m.fake.placement->monitors = {kLeft, kBigRight};
  m.start();
  ASSERT_EQ(m.app->modes().geometry().metrics().orbWidth, 35);
  dragOrbTo(m, 1905);  // 15 px on the left monitor, 20 on the right one

  m.app->modes().ExpandOrb();
  auto metrics = m.app->modes().geometry().metrics();
  EXPECT_EQ(metrics.orbWidth, 70);
  EXPECT_EQ(metrics.panelWidth, 1464);
  Rect w = m.window();
  EXPECT_EQ(w.width(), 70 + 12 + 1464 + 20) << "the shell of the metrics it was laid out with";
  EXPECT_EQ(w.height(), 846);
  EXPECT_EQ(m.state().PopupWidth, w.width());
  EXPECT_TRUE(inside(panelAndOrb(m, 1.0), kBigRight.workArea)) << w.str();
  EXPECT_EQ(m.lastRegion(), "rect 1566x846");

  // Back on the left monitor, the orb shrinks to its size there.
  m.app->modes().CollapsePanel();
  m.fake.clock->advance(400ms);
  dragOrbTo(m, 1500);
  m.app->modes().ExpandOrb();
  EXPECT_EQ(m.app->modes().geometry().metrics().orbWidth, 35);
  EXPECT_EQ(m.window().width(), 793);
  EXPECT_TRUE(inside(panelAndOrb(m, 1.0), kLeft.workArea)) << m.window().str();
}

// Fractional scales, on the reference area and on a small one, at 100 and
// 150 %: the orb at the right edge, its clip centred on it, the expanded panel
// inside the work area with the orb where it was.
TEST(Monitors, FractionalScalesKeepOrbClipAndPanelTogether) {
  struct Case {
    double scale;
    Rect workArea;  // screen pixels
    int64_t percent;
  };
  const std::vector<Case> cases = {
      {1.25, {0, 0, 2400, 1300}, 100}, {1.25, {0, 0, 2400, 1300}, 150},
      {1.5, {0, 0, 2880, 1560}, 100},  {1.5, {0, 0, 2880, 1560}, 150},
      {1.25, {0, 0, 1708, 960}, 150},  {1.5, {0, 0, 2049, 1152}, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(caseName(c.scale, c.percent, c.workArea));
    Modes m;
    m.fake.placement->workArea = c.workArea;
    m.fake.placement->scale = c.scale;
    m.start();
    if (c.percent != 100) ASSERT_TRUE(m.app->page().SetUISizePercent(c.percent));
    const double s = c.scale;
    Rect orb = orbAt(m, s);
    EXPECT_EQ(orb.Right, c.workArea.Right - app::scaleDimension(24, s));
    EXPECT_TRUE(inside(orb, c.workArea)) << orb.str();
    EXPECT_EQ(m.app->modes().geometry().orbRect(), orb);

    // The clip's ellipse is centred on the orb (window coordinates).
    long long l = 0, t = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(m.lastRegion().c_str(), "ellipse %lld,%lld %lldx%lld", &l, &t, &w, &h), 4)
        << m.lastRegion();
    Rect win = m.window();
    EXPECT_NEAR(win.Left + l + w / 2.0, (orb.Left + orb.Right) / 2.0, 1.0);
    EXPECT_NEAR(win.Top + t + h / 2.0, (orb.Top + orb.Bottom) / 2.0, 1.0);
    EXPECT_GE(w, orb.width() + 2 * app::scaleDimension(20, s) - 1);

    m.app->modes().ExpandOrb();
    EXPECT_EQ(m.mode(), "panel");
    EXPECT_EQ(orbAt(m, s), orb) << "the orb stays put";
    Rect shell = m.window();
    EXPECT_TRUE(inside(panelAndOrb(m, s), c.workArea)) << shell.str();
    EXPECT_GE(shell.Top, c.workArea.Top + app::scaleDimension(16, s));
    EXPECT_LE(shell.Bottom, c.workArea.Bottom - app::scaleDimension(16, s));
    auto st = m.state();
    EXPECT_NEAR(shell.width(), st.PopupWidth * s, 1.0) << "logical size times the scale";
    EXPECT_NEAR(shell.height(), st.PopupHeight * s, 1.0);
    EXPECT_EQ(m.lastRegion(), "rect " + std::to_string(shell.width()) + "x" +
                                  std::to_string(shell.height()));

    m.app->modes().CollapsePanel();
    EXPECT_EQ(orbAt(m, s), orb) << "folded back where it was";
  }
}

// The orb's place file the controller left in m's home ("" when none).
std::string orbPlaceFile(Modes& m) {
  std::ifstream in(m.home.configDir() + "/orb_place.json", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A later run with the file an earlier one left.
std::function<void(PrivateHome&)> withOrbPlaceFile(const std::string& text) {
  return [text](PrivateHome& home) {
    std::filesystem::create_directories(home.configDir());
    std::ofstream(home.configDir() + "/orb_place.json", std::ios::binary) << text;
  };
}

TEST(Monitors, TheOrbsPlaceIsKeptAcrossRestartsPerMonitorLayout) {
  Rect defaultOnLeft;
  {
    Modes fresh;
    fresh.fake.placement->monitors = {kLeft};
    fresh.start();
    defaultOnLeft = orbAt(fresh, 1.0);
  }
  std::string saved;
  {
    Modes first;
    first.fake.placement->monitors = {kLeft, kRight};
    first.start();
    dragOrbTo(first, 2383);
    Rect left = orbAt(first, 1.0);
    ASSERT_EQ(left.Left, 2383);
    first.app->shutdown(first.shell);
    saved = orbPlaceFile(first);
    ASSERT_NE(saved.find("\"left\": 2383"), std::string::npos) << saved;
  }
  struct Case {
    const char* what;
    std::vector<Monitor> monitors;
    std::string file;
    int64_t orbLeft;  // -1: the default place
  } cases[] = {
      {"same monitors: where it was left", {kLeft, kRight}, saved, 2383},
      {"its monitor is gone: the default place", {kLeft}, saved, -1},
      {"a file that is not ours: the default place", {kLeft}, "{\"places\": 7}", -1},
      {"a place off the saved monitor: the default place", {kLeft},
       "{\"places\":[{\"layout\":\"0,0,1920x1080\",\"left\":5000,\"top\":10,\"right\":5035,\"bottom\":45}]}", -1},
  };
  for (const auto& c : cases) {
    Modes next("shell", false, withOrbPlaceFile(c.file));
    next.fake.placement->monitors = c.monitors;
    next.start();
    if (c.orbLeft < 0) EXPECT_EQ(orbAt(next, 1.0), defaultOnLeft) << c.what;
    else EXPECT_EQ(orbAt(next, 1.0).Left, c.orbLeft) << c.what;
  }
}

// The file keeps a few layouts, newest first, and is written only on a change.
TEST(Monitors, OrbPlacesKeepTheNewestLayouts) {
  PrivateHome home;
  std::string dir = home.configDir();
  app::OrbPlaces places{Result<std::string>(dir)};
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(places.remember("layout" + std::to_string(i), Rect{i, 0, i + 35, 35}).ok());
  app::OrbPlaces reread{Result<std::string>(dir)};
  EXPECT_FALSE(reread.find("layout0").has_value()) << "the oldest is forgotten";
  EXPECT_FALSE(reread.find("layout1").has_value());
  ASSERT_TRUE(reread.find("layout9").has_value());
  EXPECT_EQ(*reread.find("layout2"), (Rect{2, 0, 37, 35}));
  EXPECT_EQ(app::OrbPlaces::layoutKey({Rect{0, 0, 1920, 1080}, Rect{1920, 0, 3200, 1024}}),
            "0,0,1920x1080;1920,0,1280x1024");
  std::filesystem::remove(dir + "/orb_place.json");
  ASSERT_TRUE(places.remember("layout9", Rect{9, 0, 44, 35}).ok());
  EXPECT_FALSE(std::filesystem::exists(dir + "/orb_place.json")) << "an unchanged place is not written";
  EXPECT_FALSE(places.remember("", Rect{0, 0, 35, 35}).ok());
  app::OrbPlaces nowhere{Result<std::string>(Error("no config dir"))};
  EXPECT_FALSE(nowhere.remember("a", Rect{0, 0, 35, 35}).ok());
  EXPECT_EQ(nowhere.find("a"), (std::optional<Rect>{Rect{0, 0, 35, 35}})) << "kept for this run";
}

}  // namespace
}  // namespace calventa::testing
