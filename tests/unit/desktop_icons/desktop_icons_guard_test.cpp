#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <thread>

#include "app/desktop_icons_guard.h"
#include "fakes/fakes.h"
#include "unit/desktop_icons/memory_marker.h"

using namespace calventa;
using namespace calventa::app;
using calventa::testing::MemoryMarker;

namespace {

// A desktop whose setting is a style number, like Xfce's: 0 hides the icons.
class StyleIcons final : public platform::DesktopIcons {
 public:
  int style = 2;
  bool fails = false, writeFails = false;
  int writes = 0;
  Result<bool> Visible() override {
    if (fails) return Error("could not locate the desktop icon window");
    std::this_thread::yield();  // widens the window for racing toggles
    return style != 0;
  }
  Status SetVisible(bool v) override {
    if (fails || writeFails) return Error("write refused");
    writes++;
    style = v ? 2 : 0;
    return Status::Ok();
  }
  Result<std::string> CurrentSetting() override {
    if (fails) return Error("could not locate the desktop icon window");
    return std::to_string(style);
  }
  Status RestoreSetting(const std::string& s) override {
    if (fails || writeFails) return Error("write refused");
    writes++;
    style = std::stoi(s);
    return Status::Ok();
  }
};

struct Fixture {
  std::shared_ptr<StyleIcons> icons = std::make_shared<StyleIcons>();
  std::shared_ptr<MemoryMarker> marker = std::make_shared<MemoryMarker>();
  std::shared_ptr<fakes::FakeClock> clock = std::make_shared<fakes::FakeClock>();
  DesktopIconsGuard guard{icons, marker, clock};
};

std::string markerOf(int64_t pid, const std::string& instance, const std::string& setting) {
  return nlohmann::json{{"pid", pid}, {"instance", instance}, {"setting", setting}}.dump();
}

TEST(DesktopIconsGuard, HidesAfterWritingTheMarkerAndRestoresTheStartingValue) {
  for (int start : {2, 1}) {
    Fixture f;
    f.icons->style = start;
    auto out = f.guard.HideForSession();
    EXPECT_TRUE(out.hid);
    EXPECT_TRUE(out.error.empty() && out.warning.empty());
    EXPECT_EQ(f.icons->style, 0);
    ASSERT_TRUE(f.marker->text.has_value());
    EXPECT_EQ(f.marker->json()["setting"], std::to_string(start));
    EXPECT_EQ(f.marker->json()["pid"], 100);
    EXPECT_EQ(f.marker->json()["instance"], "boot/1");
    EXPECT_TRUE(f.guard.ShouldRestore());
    // Toggles in between do not change what is put back.
    ASSERT_TRUE(f.guard.Toggle().ok());
    ASSERT_TRUE(f.guard.Toggle().ok());
    ASSERT_TRUE(f.guard.RestoreAtExit().ok());
    EXPECT_EQ(f.icons->style, start) << "not a fixed value";
    EXPECT_FALSE(f.marker->text.has_value());
    EXPECT_FALSE(f.guard.ShouldRestore());
  }
}

TEST(DesktopIconsGuard, AlreadyHiddenIsLeftAloneAndNotRestored) {
  Fixture f;
  f.icons->style = 0;
  auto out = f.guard.HideForSession();
  EXPECT_FALSE(out.hid);
  EXPECT_FALSE(f.marker->text.has_value());
  EXPECT_FALSE(f.guard.ShouldRestore());
  ASSERT_TRUE(f.guard.RestoreAtExit().ok());
  EXPECT_EQ(f.icons->writes, 0);
}

TEST(DesktopIconsGuard, NoMarkerNoHiding) {
  Fixture f;
  f.marker->saveFails = true;
  auto out = f.guard.HideForSession();
  EXPECT_FALSE(out.hid);
  EXPECT_EQ(out.error, "failed to hide desktop icons: disk full");
  EXPECT_EQ(f.icons->style, 2);
}

TEST(DesktopIconsGuard, FailedHideRemovesTheMarker) {
  Fixture f;
  f.icons->writeFails = true;
  auto out = f.guard.HideForSession();
  EXPECT_FALSE(out.hid);
  EXPECT_EQ(out.error, "failed to hide desktop icons: write refused");
  EXPECT_FALSE(f.marker->text.has_value());
  EXPECT_FALSE(f.guard.ShouldRestore());
}

TEST(DesktopIconsGuard, UnreadableVisibilityIsAWarning) {
  Fixture f;
  f.icons->fails = true;
  auto out = f.guard.HideForSession();
  EXPECT_FALSE(out.hid);
  EXPECT_EQ(out.warning, "desktop icon snapshot unavailable: could not locate the desktop icon window");
}

TEST(DesktopIconsGuard, MarkerOfAnEndedProcessIsRestoredAndRemoved) {
  Fixture f;
  f.icons->style = 0;
  f.marker->text = markerOf(42, "boot/7", "1");
  ASSERT_TRUE(f.guard.RecoverAbandoned().ok());
  EXPECT_EQ(f.icons->style, 1);
  EXPECT_FALSE(f.marker->text.has_value());
  // This process then hides them again, remembering the restored value.
  auto out = f.guard.HideForSession();
  EXPECT_TRUE(out.hid);
  EXPECT_EQ(f.marker->json()["setting"], "1");
}

// A start that hides the icons anyway takes an ended process's marker over:
// icons still hidden are not shown only to be hidden again, and the ended
// process's setting is what this one puts back.
TEST(DesktopIconsGuard, AStartThatHidesTakesAnEndedProcessesMarkerOver) {
  struct Case {
    const char* name;
    int styleNow;     // what the desktop shows at the start
    int writesAtStart;
  };
  for (const Case& c : {Case{"still hidden", 0, 0}, Case{"shown again meanwhile", 2, 1}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.icons->style = c.styleNow;
    f.marker->text = markerOf(42, "boot/7", "1");
    ASSERT_TRUE(f.guard.RecoverAbandoned(true).ok());
    auto out = f.guard.HideForSession();
    EXPECT_TRUE(out.error.empty() && out.warning.empty()) << out.error << out.warning;
    EXPECT_EQ(f.icons->style, 0);
    EXPECT_EQ(f.icons->writes, c.writesAtStart) << "no 0 -> 1 -> 0 flip";
    ASSERT_TRUE(f.marker->text.has_value());
    EXPECT_EQ(f.marker->json()["pid"], 100);
    EXPECT_EQ(f.marker->json()["setting"], "1") << "the user's style, not the hidden one";
    EXPECT_TRUE(f.guard.ShouldRestore());
    ASSERT_TRUE(f.guard.RestoreAtExit().ok());
    EXPECT_EQ(f.icons->style, 1);
    EXPECT_FALSE(f.marker->text.has_value());
  }
}

TEST(DesktopIconsGuard, ATakeOverThatCannotHidePutsTheSettingBack) {
  Fixture f;
  f.icons->style = 2;
  f.marker->text = markerOf(42, "boot/7", "1");
  // Hiding fails, putting back works: the ordinary recovery.
  struct HideRefused final : platform::DesktopIcons {
    std::shared_ptr<StyleIcons> inner;
    Result<bool> Visible() override { return inner->Visible(); }
    Status SetVisible(bool v) override {
      if (!v) return Error("write refused");
      return inner->SetVisible(v);
    }
    Result<std::string> CurrentSetting() override { return inner->CurrentSetting(); }
    Status RestoreSetting(const std::string& s) override { return inner->RestoreSetting(s); }
  };
  auto refused = std::make_shared<HideRefused>();
  refused->inner = f.icons;
  DesktopIconsGuard guard(refused, f.marker, f.clock);
  ASSERT_TRUE(guard.RecoverAbandoned(true).ok());
  EXPECT_EQ(f.icons->style, 1);
  EXPECT_FALSE(f.marker->text.has_value());
  EXPECT_FALSE(guard.ShouldRestore());
}

TEST(DesktopIconsGuard, PidReusedByAnotherProcessCountsAsEnded) {
  Fixture f;
  f.icons->style = 0;
  f.marker->alive.insert({42, "boot/9"});  // pid 42 lives, but started later
  f.marker->text = markerOf(42, "boot/7", "2");
  ASSERT_TRUE(f.guard.RecoverAbandoned().ok());
  EXPECT_EQ(f.icons->style, 2);
}

TEST(DesktopIconsGuard, MarkerOfALiveProcessIsLeftAndBlocksHiding) {
  Fixture f;
  f.icons->style = 0;
  f.marker->alive.insert({42, "boot/7"});
  f.marker->text = markerOf(42, "boot/7", "2");
  ASSERT_TRUE(f.guard.RecoverAbandoned().ok());
  EXPECT_EQ(f.icons->style, 0);
  EXPECT_TRUE(f.marker->text.has_value());
  f.icons->style = 2;  // shown again by the user meanwhile
  auto out = f.guard.HideForSession();
  EXPECT_FALSE(out.hid);
  EXPECT_EQ(f.marker->json()["pid"], 42) << "the live owner's marker is kept";
}

TEST(DesktopIconsGuard, FailedRecoveryKeepsTheMarkerAndDoesNotOverwriteIt) {
  Fixture f;
  f.icons->style = 0;
  f.icons->writeFails = true;
  f.marker->text = markerOf(42, "boot/7", "1");
  Status st = f.guard.RecoverAbandoned();
  EXPECT_FALSE(st.ok());
  EXPECT_TRUE(f.marker->text.has_value());
  f.icons->writeFails = false;
  f.icons->style = 2;
  auto out = f.guard.HideForSession();
  EXPECT_FALSE(out.hid);
  EXPECT_EQ(f.marker->json()["setting"], "1");
}

TEST(DesktopIconsGuard, MalformedMarkerIsDropped) {
  Fixture f;
  f.marker->text = "{not json";
  EXPECT_FALSE(f.guard.RecoverAbandoned().ok());
  EXPECT_FALSE(f.marker->text.has_value());
  EXPECT_TRUE(f.guard.HideForSession().hid);
}

TEST(DesktopIconsGuard, FailedRestoreAtExitKeepsTheMarkerForTheNextStart) {
  Fixture f;
  ASSERT_TRUE(f.guard.HideForSession().hid);
  f.icons->writeFails = true;
  EXPECT_FALSE(f.guard.RestoreAtExit().ok());
  EXPECT_TRUE(f.marker->text.has_value());
  // The next process (a new pid) puts it back.
  Fixture next;
  next.icons = f.icons;
  next.icons->writeFails = false;
  next.marker->text = f.marker->text;
  next.marker->self = {101, "boot/2"};
  DesktopIconsGuard guard(next.icons, next.marker, next.clock);
  ASSERT_TRUE(guard.RecoverAbandoned().ok());
  EXPECT_EQ(next.icons->style, 2);
}

TEST(DesktopIconsGuard, TogglesAreReadAndSetAsOneStep) {
  Fixture f;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; i++)
    threads.emplace_back([&] {
      for (int k = 0; k < 25; k++) ASSERT_TRUE(f.guard.Toggle().ok());
    });
  for (auto& t : threads) t.join();
  // 200 toggles: none lost, so the icons end where they started.
  EXPECT_EQ(f.icons->style, 2);
  EXPECT_EQ(f.icons->writes, 200);
}

}  // namespace
