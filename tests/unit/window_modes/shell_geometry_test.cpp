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
      // Narrower than the shell on both sides: the side with more room, then
      // the edge checks once each (right edge pushes it back to the left).
      {"no room either side", orbAt(400, 300), Rect{0, 0, 800, 600}, Rect{-338, 106, 455, 529},
       "left", 194},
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
