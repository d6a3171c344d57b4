// Where the orb sits by default and where the panel shell goes beside it.
#include <gtest/gtest.h>

#include <vector>

#include "app/shell_geometry.h"

namespace calventa::app {
namespace {

const Rect kWork{0, 0, 1920, 1040};

WorkAreaLookup fixed(const Rect& wa) {
  return [wa](const Rect&) { return Result<Rect>(wa); };
}

// The default metrics at scale 1: orb 35, gap 6, panel 732 x 423, inset 20, margin 16.
Result<PanelShellLayout> layoutAt(const Rect& anchor, const Rect& wa = kWork) {
  return CalculatePanelShellLayout(fixed(wa), anchor, 35, 35, 732, 423, 6, 20, 16);
}

Rect orbAt(int64_t left, int64_t top) { return Rect{left, top, left + 35, top + 35}; }

TEST(DefaultOrbRect, RightEdgeOfThePrimaryWorkAreaVerticallyCentred) {
  std::vector<Rect> asked;
  auto lookup = [&](const Rect& r) {
    asked.push_back(r);
    return Result<Rect>(kWork);
  };
  auto r = CalculateDefaultOrbRect(lookup, 35, 35, 24);
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(*r, (Rect{1920 - 24 - 35, 502, 1920 - 24, 537}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].isZero()) << "the all-zero rectangle selects the primary monitor";

  auto offset = CalculateDefaultOrbRect(fixed(Rect{100, 50, 1380, 850}), 40, 41, 10);
  ASSERT_TRUE(offset);
  EXPECT_EQ(*offset, (Rect{1330, 50 + (800 - 41) / 2, 1370, 50 + (800 - 41) / 2 + 41}));
}

TEST(DefaultOrbRect, WorkAreaErrorIsReturned) {
  auto r = CalculateDefaultOrbRect([](const Rect&) { return Result<Rect>(Error("no monitor")); },
                                   35, 35, 24);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.message(), "no monitor");
}

TEST(PanelShellLayout, DefaultOrbOpensToTheLeft) {
  const int64_t R = 1920, y = 502;
  auto l = layoutAt(Rect{R - 24 - 35, y, R - 24, y + 35});
  ASSERT_TRUE(l) << l.message();
  EXPECT_EQ(l->shell, (Rect{R - 797, y - 194, R - 4, y + 229}));
  EXPECT_EQ(l->placement, Placement::Left);
  EXPECT_EQ(l->orbOffsetY, 194);
  EXPECT_EQ(l->shell.width(), 793);
}

TEST(PanelShellLayout, Placements) {
  struct Case {
    const char* name;
    Rect anchor;
    Rect wa;
    Rect shell;
    const char* placement;
    int64_t offsetY;
  };
  const std::vector<Case> cases = {
      // Left edge: only the right has room; the shell starts at the screen edge.
      {"left edge", orbAt(20, 502), kWork, Rect{0, 308, 793, 731}, "right", 194},
      // Middle of a wide screen, more room on the right: right.
      {"middle, right has more room", orbAt(900, 502), kWork, Rect{880, 308, 1673, 731}, "right",
       194},
      // Middle with more room on the left, both sides fit: left.
      {"middle, left has more room", orbAt(1100, 502), kWork, Rect{362, 308, 1155, 731}, "left",
       194},
      // Near the top: pushed down to the margin; the orb sits above the centre.
      {"near the top", orbAt(1861, 10), kWork, Rect{1123, 16, 1916, 439}, "left", -6},
      // Near the bottom: moved up by the excess.
      {"near the bottom", orbAt(1861, 1000), kWork, Rect{1123, 601, 1916, 1024}, "left", 399},
      // A monitor to the right of the primary one: its own work area counts.
      {"second monitor", orbAt(1940, 502), Rect{1920, 0, 3840, 1040},
       Rect{1920, 308, 2713, 731}, "right", 194},
      // Narrower than the shell between the margins: the side that needs the
      // shorter shift, moved to the work area's edge (the orb moves with it).
      {"no room either side", orbAt(400, 300), Rect{0, 0, 800, 600}, Rect{0, 106, 793, 529},
       "left", 194},
      // Fits the work area but not between the margins: moved up to its top.
      {"not between the vertical margins", orbAt(1861, 20), Rect{0, 0, 1920, 430},
       Rect{1123, 0, 1916, 423}, "left", 20},
      // Taller than the work area: aligned to the bottom margin.
      {"taller than the work area", orbAt(1861, 200), Rect{0, 0, 1920, 400},
       Rect{1123, -39, 1916, 384}, "left", 239},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = layoutAt(c.anchor, c.wa);
    ASSERT_TRUE(l) << l.message();
    EXPECT_EQ(l->shell, c.shell) << l->shell.str();
    EXPECT_EQ(toString(l->placement), std::string(c.placement));
    EXPECT_EQ(l->orbOffsetY, c.offsetY);
  }
}

// 1366 x 768 at 150 %: orb 37, gap 6, panel 781 x 451. With the orb in the
// middle neither side has room; the shell moves inside the margins on the side
// needing the shorter shift, wherever the orb is.
TEST(PanelShellLayout, SmallWorkAreaKeepsTheWholeShellInside) {
  const Rect wa{0, 0, 1366, 768};
  auto layout = [&](int64_t x, int64_t y) {
    return CalculatePanelShellLayout(fixed(wa), Rect{x, y, x + 37, y + 37}, 37, 37, 781, 451, 6, 20, 16);
  };
  auto middle = layout(664, 366);
  ASSERT_TRUE(middle) << middle.message();
  EXPECT_EQ(middle->shell, (Rect{506, 159, 1350, 610})) << middle->shell.str();
  EXPECT_EQ(middle->placement, Placement::Right);
  EXPECT_EQ(middle->orbOffsetY, 207);

  for (int64_t x = 0; x + 37 <= wa.Right; x += 23) {
    for (int64_t y : {0, 200, 366, 731}) {
      auto l = layout(x, y);
      ASSERT_TRUE(l);
      SCOPED_TRACE(l->shell.str());
      // The inset beyond the orb may lie past the edge, not the panel or the orb.
      int64_t inset = 20;
      EXPECT_GE(l->shell.Left + (l->placement == Placement::Right ? inset : 0), wa.Left) << "x " << x;
      EXPECT_LE(l->shell.Right - (l->placement == Placement::Left ? inset : 0), wa.Right) << "x " << x;
      EXPECT_GE(l->shell.Top, wa.Top + 16) << "y " << y;
      EXPECT_LE(l->shell.Bottom, wa.Bottom - 16) << "y " << y;
      int64_t orbLeft = l->placement == Placement::Right ? 20 : 781 + 6;
      int64_t orbX = l->shell.Left + orbLeft;
      // The panel lies beside the orb, never under it.
      if (l->placement == Placement::Right) EXPECT_GE(l->shell.Right - (orbX + 37), 781);
      else EXPECT_GE(orbX - l->shell.Left, 781);
    }
  }
}

TEST(OrbOnWorkArea, OffWhenItsCentreIsOutsideAndMovedTheLeastDistance) {
  const Rect wa{0, 0, 1920, 1040};
  struct Case {
    const char* name;
    Rect orb;
    bool off;
    Rect moved;
  };
  const std::vector<Case> cases = {
      {"inside", orbAt(1861, 502), false, orbAt(1861, 502)},
      {"on a monitor gone to the right", orbAt(2383, 502), true, orbAt(1885, 502)},
      {"across the right edge, centre inside", orbAt(1900, 502), false, orbAt(1885, 502)},
      {"across the right edge, centre outside", orbAt(1910, 502), true, orbAt(1885, 502)},
      {"above and left", orbAt(-500, -80), true, orbAt(0, 0)},
      {"below", orbAt(700, 1200), true, orbAt(700, 1005)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OffWorkArea(c.orb, wa), c.off);
    EXPECT_EQ(MoveInside(c.orb, wa), c.moved) << MoveInside(c.orb, wa).str();
  }
  // Larger than the area: aligned to its left and top.
  EXPECT_EQ(MoveInside(Rect{50, 50, 250, 150}, Rect{100, 100, 200, 200}), (Rect{100, 100, 300, 200}));
}

TEST(PanelShellLayout, OrbKeepsItsScreenPlaceOnEitherSide) {
  for (const Rect& anchor : {orbAt(20, 502), orbAt(1861, 502), orbAt(900, 502)}) {
    auto l = layoutAt(anchor);
    ASSERT_TRUE(l);
    int64_t orbLeft = l->placement == Placement::Right ? 20 : 732 + 6;
    EXPECT_EQ(l->shell.Left + orbLeft, anchor.Left) << anchor.str();
    EXPECT_EQ(l->shell.Top + l->orbOffsetY, anchor.Top) << anchor.str();
  }
}

TEST(PanelShellLayout, WorkAreaOfTheAnchorAndItsError) {
  Rect seen;
  auto l = CalculatePanelShellLayout(
      [&](const Rect& r) {
        seen = r;
        return Result<Rect>(kWork);
      },
      orbAt(700, 400), 35, 35, 732, 423, 6, 20, 16);
  ASSERT_TRUE(l);
  EXPECT_EQ(seen, orbAt(700, 400));

  auto failed = CalculatePanelShellLayout(
      [](const Rect&) { return Result<Rect>(Error("gdk_display_get_monitor failed: no monitor")); },
      orbAt(700, 400), 35, 35, 732, 423, 6, 20, 16);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.message(), "gdk_display_get_monitor failed: no monitor");
}

}  // namespace
}  // namespace calventa::app
