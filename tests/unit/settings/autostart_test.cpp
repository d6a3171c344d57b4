// The autostart switch: the controller's cache and toggle over a fake.
#include <gtest/gtest.h>

#include <chrono>

#include "settings_harness.h"

namespace calventa {
namespace {

using std::chrono::seconds;
using testing::SettingsHarness;

TEST(AutoStartFlag, CachedForThirtySecondsAndStaleOnError) {
  SettingsHarness h({});
  h.fake.autostart->enabled = false;
  EXPECT_FALSE(h.app->GetState().AutoStartEnabled);
  h.fake.autostart->enabled = true;
  EXPECT_FALSE(h.app->GetState().AutoStartEnabled);
  h.fake.clock->advance(seconds(29));
  EXPECT_FALSE(h.app->GetState().AutoStartEnabled);
  h.fake.clock->advance(seconds(1));
  EXPECT_TRUE(h.app->GetState().AutoStartEnabled);

  // A failing reading keeps the last value and is retried on the next build.
  h.fake.autostart->enabled = false;
  h.fake.autostart->fails = true;
  h.fake.clock->advance(seconds(31));
  EXPECT_TRUE(h.app->GetState().AutoStartEnabled);
  h.fake.autostart->fails = false;
  EXPECT_FALSE(h.app->GetState().AutoStartEnabled);
}

TEST(ToggleAutoStart, FlipsWritesTheExecutableAndEmits) {
  SettingsHarness h({});
  h.start();
  size_t events = h.eventCount();
  auto on = h.app->page().ToggleAutoStart();
  ASSERT_TRUE(on.ok()) << on.message();
  EXPECT_TRUE(on->AutoStartEnabled);
  EXPECT_TRUE(h.fake.autostart->enabled);
  EXPECT_EQ(h.fake.autostart->executable, "/opt/calventa/bin/calventa");
  EXPECT_GT(h.eventCount(), events);
  auto off = h.app->page().ToggleAutoStart();
  ASSERT_TRUE(off.ok());
  EXPECT_FALSE(off->AutoStartEnabled);

  h.fake.autostart->fails = true;
  auto failed = h.app->page().ToggleAutoStart();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "autostart: fake failure");
  h.app->shutdown(h.shell);
}

}  // namespace
}  // namespace calventa
