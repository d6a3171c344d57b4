// The controller's use of the desktop icons: the state reports what the
// desktop shows, and the crash-safe marker goes with hiding and restoring.
#include <gtest/gtest.h>

#include "fakes/controller_fixture.h"
#include "unit/desktop_icons/memory_marker.h"

using namespace calventa;
using calventa::testing::MemoryMarker;

namespace {

// The shared controller fixture with an in-memory marker.
struct Controller : calventa::testing::Controller {
  std::shared_ptr<MemoryMarker> marker;
  explicit Controller(const std::string& mode, std::shared_ptr<MemoryMarker> m = std::make_shared<MemoryMarker>())
      : calventa::testing::Controller(
            mode, false, false,
            calventa::testing::ControllerExtras{
                false, false, {}, [m](app::AppDeps& deps) { deps.platform.desktopIconsMarker = m; }}),
        marker(std::move(m)) {}
};

TEST(ControllerDesktopIcons, StateFollowsTheDesktopNotTheLastToggle) {
  Controller c("settings");
  c.fake.desktopIcons->visible = true;
  c.app->startup(c.shell);
  EXPECT_FALSE(c.app->GetState().DesktopIconsHidden);
  // The other process hides them: this one's next state says so.
  c.fake.desktopIcons->visible = false;
  EXPECT_TRUE(c.app->GetState().DesktopIconsHidden);
  // And its toggle shows them, as its button promised.
  auto r = c.app->page().ToggleDesktopIcons();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->DesktopIconsHidden);
  EXPECT_TRUE(c.fake.desktopIcons->visible);
  c.app->shutdown(c.shell);
}

// A desktop whose icons cannot be read says why in the state (the settings
// page shows it instead of a toggle that cannot work); the note goes once
// they can be read again.
TEST(ControllerDesktopIcons, StateCarriesWhyTheIconsCannotBeSwitched) {
  Controller c("settings");
  c.fake.desktopIcons->fails = true;
  c.app->startup(c.shell);
  auto s = c.app->GetState();
  EXPECT_EQ(s.DesktopIconsNote, "could not locate the desktop icon window");
  nlohmann::ordered_json j = s;
  EXPECT_EQ(j["desktopIconsNote"], "could not locate the desktop icon window");
  EXPECT_FALSE(c.app->page().ToggleDesktopIcons().ok());
  c.fake.desktopIcons->fails = false;
  s = c.app->GetState();
  EXPECT_TRUE(s.DesktopIconsNote.empty());
  j = s;
  EXPECT_FALSE(j.contains("desktopIconsNote")) << "sent only when set";
  c.app->shutdown(c.shell);
}

TEST(ControllerDesktopIcons, ShellWritesTheMarkerBeforeHidingAndDropsItAfterRestoring) {
  Controller c("shell");
  c.fake.desktopIcons->visible = true;
  c.app->startup(c.shell);
  ASSERT_TRUE(c.marker->text.has_value());
  EXPECT_EQ(c.marker->json()["setting"], "visible");
  EXPECT_EQ(c.fake.desktopIcons->setCalls, std::vector<bool>{false});
  c.app->shutdown(c.shell);
  EXPECT_EQ(c.fake.desktopIcons->setCalls, (std::vector<bool>{false, true}));
  EXPECT_FALSE(c.marker->text.has_value());
}

TEST(ControllerDesktopIcons, AStartPutsBackWhatAnEndedShellHid) {
  for (const char* mode : {"shell", "settings"}) {
    Controller c(mode);
    c.fake.desktopIcons->visible = false;  // left hidden by a killed shell
    c.marker->text = nlohmann::json{{"pid", 7}, {"instance", "boot/3"}, {"setting", "visible"}}.dump();
    c.app->startup(c.shell);
    if (std::string(mode) == "shell") {
      // Taken over as they are: no show-and-hide-again flip; this process
      // now owns the marker and the ended shell's setting.
      EXPECT_TRUE(c.fake.desktopIcons->setCalls.empty()) << mode;
      EXPECT_FALSE(c.fake.desktopIcons->visible);
      EXPECT_EQ(c.marker->json()["pid"], 100);
      EXPECT_EQ(c.marker->json()["setting"], "visible");
      EXPECT_TRUE(c.app->GetState().DesktopIconsHidden);
    } else {
      EXPECT_EQ(c.fake.desktopIcons->setCalls, std::vector<bool>{true}) << mode;
      EXPECT_FALSE(c.marker->text.has_value());
    }
    c.app->shutdown(c.shell);
    EXPECT_TRUE(c.fake.desktopIcons->visible) << mode;
  }
}

TEST(ControllerDesktopIcons, ALiveShellsMarkerIsLeftAlone) {
  Controller c("settings");
  c.fake.desktopIcons->visible = false;
  c.marker->alive.insert({7, "boot/3"});
  c.marker->text = nlohmann::json{{"pid", 7}, {"instance", "boot/3"}, {"setting", "visible"}}.dump();
  c.app->startup(c.shell);
  EXPECT_TRUE(c.fake.desktopIcons->setCalls.empty());
  EXPECT_TRUE(c.marker->text.has_value());
  c.app->shutdown(c.shell);
}

}  // namespace
