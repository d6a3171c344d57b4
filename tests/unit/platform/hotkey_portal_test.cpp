#include <gtest/gtest.h>

#include "platform/linux/hotkey_portal_linux.h"

namespace calventa::platform {
namespace {

HotkeyCombo combo(bool ctrl, bool alt, bool shift, std::string key) {
  return HotkeyCombo{HotkeyModifiers{ctrl, alt, shift}, std::move(key)};
}

// The portal takes XKB keysym names; a wrong name binds nothing or another key.
TEST(PortalTrigger, NamesModifiersAndTheKeysym) {
  struct Case {
    HotkeyCombo combo;
    const char* trigger;
  } cases[] = {
      {combo(true, true, false, "Space"), "CTRL+ALT+space"},
      {combo(true, false, true, "K"), "CTRL+SHIFT+k"},
      {combo(false, true, false, "7"), "ALT+7"},
      {combo(false, false, true, "F12"), "SHIFT+F12"},
      {combo(true, false, false, "Enter"), "CTRL+Return"},
      {combo(true, false, false, "PageUp"), "CTRL+Prior"},
      {combo(true, true, true, "Backspace"), "CTRL+ALT+SHIFT+BackSpace"},
  };
  for (const auto& c : cases) {
    auto t = PortalTrigger(c.combo);
    ASSERT_TRUE(t.ok()) << c.trigger << ": " << t.message();
    EXPECT_EQ(*t, c.trigger);
  }
  EXPECT_FALSE(PortalTrigger(combo(true, false, false, "F25")).ok());
  EXPECT_FALSE(PortalTrigger(combo(true, false, false, "")).ok());
}

TEST(WaylandSession, FromTheDisplayOrTheSessionType) {
  struct Case {
    std::map<std::string, std::string, std::less<>> vars;
    bool wayland;
  } cases[] = {
      {{}, false},
      {{{"DISPLAY", ":0"}}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, true},
      {{{"WAYLAND_DISPLAY", ""}}, false},
      {{{"XDG_SESSION_TYPE", "wayland"}}, true},
      {{{"XDG_SESSION_TYPE", "x11"}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWaylandSession(MapEnvironment(c.vars)), c.wayland);
}

}  // namespace
}  // namespace calventa::platform
