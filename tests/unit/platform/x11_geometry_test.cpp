// The pure parts of the X11 placement: the orb's shape as scan lines, and
// which monitor a rectangle belongs to.
#include <gtest/gtest.h>

#include "platform/linux/window_placement_linux.h"

namespace calventa::platform {
namespace {

TEST(EllipseScanlines, SpansFillTheInscribedEllipse) {
  const int64_t left = 718, top = 174, w = 75, h = 75;
  auto spans = EllipseScanlines(left, top, w, h);
  ASSERT_EQ(spans.size(), 75u) << "every row of a circle this size has pixels";
  int64_t widest = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    const Rect& s = spans[i];
    SCOPED_TRACE(s.str());
    EXPECT_EQ(s.Top, top + static_cast<int64_t>(i));
    EXPECT_EQ(s.height(), 1);
    EXPECT_GE(s.Left, left);
    EXPECT_LE(s.Right, left + w);
    // Symmetric about both axes.
    const Rect& mirror = spans[spans.size() - 1 - i];
    EXPECT_EQ(s.Left, mirror.Left);
    EXPECT_EQ(s.Right, mirror.Right);
    EXPECT_EQ(s.Left - left, left + w - s.Right);
    widest = std::max(widest, s.width());
  }
  EXPECT_EQ(widest, w) << "the middle row spans the full width";
  EXPECT_LT(spans.front().width(), 20) << "the top row is narrow";
  // The orb's own square (20 px in from the ellipse's box) lies inside it.
  EXPECT_EQ(spans[37].Left, left);
  EXPECT_LE(spans[20].Left, left + 20);
  EXPECT_GE(spans[20].Right, left + 55);
}

TEST(EllipseScanlines, WideFlatEllipseAndEmptySizes) {
  auto spans = EllipseScanlines(-20, -20, 200, 10);
  ASSERT_EQ(spans.size(), 10u);
  EXPECT_GE(spans[4].width(), 198) << spans[4].str();
  EXPECT_EQ(spans[4].Left, spans[5].Left);
  EXPECT_EQ(spans[4].Right, spans[5].Right);
  EXPECT_GE(spans[0].Left, -20 + 50) << "the top row is much narrower";
  EXPECT_TRUE(EllipseScanlines(0, 0, 0, 10).empty());
  EXPECT_TRUE(EllipseScanlines(0, 0, 10, -1).empty());
}

TEST(ChooseMonitor, PrimaryLargestOverlapOrNearest) {
  // Primary on the right at (1920, 0); a second monitor at the origin, and a
  // third below the second.
  const std::vector<Rect> monitors = {
      {0, 0, 1920, 1080}, {1920, 0, 4480, 1440}, {0, 1080, 1920, 2160}};
  const int primary = 1;
  struct Case {
    const char* name;
    Rect r;
    int want;
  };
  const std::vector<Case> cases = {
      {"all-zero: the primary", {0, 0, 0, 0}, 1},
      {"inside the first", {100, 100, 135, 135}, 0},
      {"mostly on the second", {1900, 500, 2000, 600}, 1},
      {"mostly on the first", {1880, 500, 1940, 600}, 0},
      {"straddling three, most on the third", {1800, 1000, 1900, 1400}, 2},
      {"off every screen, nearest the second", {5000, 100, 5035, 135}, 1},
      {"above the first", {300, -500, 335, -465}, 0},
      {"an empty rectangle inside the third", {10, 1500, 10, 1500}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseMonitor(c.r, monitors, primary), c.want);
  }
  EXPECT_EQ(ChooseMonitor(Rect{}, monitors, -1), 0) << "no primary known: the first";
  EXPECT_EQ(ChooseMonitor(Rect{0, 0, 10, 10}, {}, -1), -1);
}

}  // namespace
}  // namespace calventa::platform
