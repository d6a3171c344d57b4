// The orb's X shape: one span per scan line of the inscribed ellipse.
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

}  // namespace
}  // namespace calventa::platform
