// Logical and screen pixels, the adaptive metrics, and the window rectangle
// as the controller sees it.
#include <gtest/gtest.h>

#include "modes_support.h"

namespace calventa::testing {
namespace {

TEST(Scaling, ScaleAndUnscaleRoundHalvesAwayAndNeverGoNegative) {
  struct Case {
    int64_t v;
    double s;
    int64_t scaled, unscaled;
  };
  const std::vector<Case> cases = {
      {35, 1.0, 35, 35},   {35, 1.5, 53, 23},  // 52.5 -> 53; 23.33 -> 23
      {6, 1.5, 9, 4},      {3, 2.0, 6, 2},     // 1.5 -> 2
      {423, 1.5, 635, 282}, {10, 0.0, 10, 10}, // a scale of zero counts as 1
      {10, -2.0, 10, 10},  {-3, 1.0, 0, 0},    // negative results become 0
      {1, 0.25, 0, 4},     {0, 1.25, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.v << " x " << c.s);
    EXPECT_EQ(app::scaleDimension(c.v, c.s), c.scaled);
    EXPECT_EQ(app::unscaleDimension(c.v, c.s), c.unscaled);
  }
}

struct MetricsCase {
  const char* name;
  Rect workArea;
  double scale;
  int64_t percent;
  int64_t orb, panelW, panelH, gap;
};

TEST(AdaptiveMetrics, PercentAndWorkAreaScaleEveryMetric) {
  const std::vector<MetricsCase> cases = {
      {"100 % on the reference area", {0, 0, 1920, 1040}, 1.0, 100, 35, 732, 423, 6},
      {"150 % on the reference area", {0, 0, 1920, 1040}, 1.0, 150, 53, 1098, 635, 9},
      {"reference area at scale 1.5", {0, 0, 2880, 1560}, 1.5, 100, 35, 732, 423, 6},
      {"half the reference area", {0, 0, 960, 520}, 1.0, 100, 18, 366, 212, 3},
      {"180 % on a small monitor", {0, 0, 1280, 720}, 1.0, 180, 42, 878, 508, 7},
      {"2560 x 1440 grows beyond the percent", {0, 0, 2560, 1440}, 1.0, 100, 47, 976, 564, 8},
      {"twice the reference area", {0, 0, 3840, 2080}, 1.0, 100, 70, 1464, 846, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Modes m;
    m.fake.placement->workArea = c.workArea;
    m.fake.placement->scale = c.scale;
    m.start();
    if (c.percent != 100) {
      ASSERT_TRUE(m.app->page().SetUISizePercent(c.percent));
    }
    auto metrics = m.app->modes().geometry().metrics();
    EXPECT_EQ(metrics.orbWidth, c.orb);
    EXPECT_EQ(metrics.orbHeight, c.orb);
    EXPECT_EQ(metrics.panelWidth, c.panelW);
    EXPECT_EQ(metrics.panelHeight, c.panelH);
    EXPECT_EQ(metrics.panelGap, c.gap);
    EXPECT_EQ(metrics.settingsWidth, 860);
    EXPECT_EQ(metrics.settingsHeight, 720);
    auto s = m.state();
    EXPECT_EQ(s.ViewMode, app::ViewMode::Orb);
    EXPECT_EQ(s.PopupWidth, c.orb + c.gap + c.panelW + 20) << "the shell width, logical";
    EXPECT_EQ(s.PopupHeight, c.panelH);
  }
}

TEST(AdaptiveMetrics, FailedWorkAreaCountsAsTheReference) {
  Modes m;
  m.fake.placement->workArea = Rect{};  // empty: no usable size
  m.start();
  auto metrics = m.app->modes().geometry().metrics();
  EXPECT_EQ(metrics.orbWidth, 35);
  EXPECT_EQ(metrics.panelWidth, 732);
}

// After the default presentation: shell 793 x 423 with the orb at (738, 194)
// and the orb's own rectangle at (1861, 502)-(1896, 537).
TEST(CurrentWindowRect, RealBoundsComparedWithTheExpectedSizes) {
  struct Case {
    const char* name;
    bool known;
    Rect real;
    Rect want;
  };
  const std::vector<Case> cases = {
      {"shell-sized, within the tolerance", true, {100, 100, 897, 519}, {100, 100, 893, 523}},
      {"wider than the tolerance: as it is", true, {100, 100, 913, 523}, {100, 100, 913, 523}},
      {"still orb-sized: the shell around it", true, {500, 300, 537, 333}, {-238, 106, 555, 529}},
      {"missing: from the orb rectangle", false, {}, {1123, 308, 1916, 731}},
      {"empty: from the orb rectangle", true, {40, 40, 40, 90}, {1123, 308, 1916, 731}},
  };
  Modes m;
  m.start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(m.fake.placement->mu);
      m.fake.placement->windowKnown = c.known;
      m.fake.placement->windowRect = c.real;
    }
    EXPECT_EQ(m.app->modes().frame().currentWindowRect(), c.want) << m.app->modes().frame().currentWindowRect().str();
  }
}

TEST(CurrentWindowRect, ToleranceGrowsWithTheScaledSize) {
  Modes m;
  m.fake.placement->workArea = Rect{0, 0, 2880, 1560};
  m.fake.placement->scale = 1.5;
  m.start();
  // Expected 1190 x 635 screen pixels; 1190 / 40 = 29 pixels of slack.
  m.setWindow(Rect{0, 0, 1215, 640});
  EXPECT_EQ(m.app->modes().frame().currentWindowRect(), (Rect{0, 0, 1190, 635}));
  m.setWindow(Rect{0, 0, 1225, 640});
  EXPECT_EQ(m.app->modes().frame().currentWindowRect(), (Rect{0, 0, 1225, 640}));
}

TEST(CurrentWindowRect, BeforeAnyPresentationAsksTheWindowShell) {
  Modes m;
  m.app->startup(m.shell);
  m.fake.placement->windowKnown = false;
  EXPECT_TRUE(m.app->modes().frame().currentWindowRect().empty()) << "nothing known yet";
  m.shell.setPosition(10, 20);
  m.shell.setSize(30, 40);
  EXPECT_EQ(m.app->modes().frame().currentWindowRect(), (Rect{10, 20, 40, 60}));
}

}  // namespace
}  // namespace calventa::testing
