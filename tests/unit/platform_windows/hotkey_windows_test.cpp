// The global hotkey's registrations as the system sees them: the probe is
// refused while a combination is held, here or by another process.
#include <gtest/gtest.h>

#include "platform/windows/hotkey_windows.h"
#include "unit/platform_windows/helper_process.h"

namespace calventa::platform {
namespace {

constexpr const char* kInUse = "global hotkey is already in use by another application";

HotkeyChord ctrlAlt(const char* key) { return HotkeyChord{{true, true, false}, key}; }

TEST(WindowsHotkey, VirtualKeysOfCanonicalNames) {
  struct Case {
    const char* key;
    unsigned vk;
  } cases[] = {{"A", 'A'},         {"Z", 'Z'},          {"0", '0'},          {"9", '9'},
               {"F1", VK_F1},      {"F12", VK_F12},     {"F24", VK_F24},     {"Space", VK_SPACE},
               {"Enter", VK_RETURN}, {"Tab", VK_TAB},   {"Backspace", VK_BACK}, {"Insert", VK_INSERT},
               {"Delete", VK_DELETE}, {"Home", VK_HOME}, {"End", VK_END},    {"PageUp", VK_PRIOR},
               {"PageDown", VK_NEXT}, {"Up", VK_UP},    {"Down", VK_DOWN},   {"Left", VK_LEFT},
               {"Right", VK_RIGHT},
               // Not canonical names: nothing.
               {"F0", 0}, {"F25", 0}, {"F05", 0}, {"F1x", 0}, {"a", 0}, {"Esc", 0}, {"Win", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyForKeyName(c.key), c.vk) << c.key;
  EXPECT_EQ(HotkeyModifierFlags({true, true, false}), unsigned(MOD_CONTROL | MOD_ALT | MOD_NOREPEAT));
  EXPECT_EQ(HotkeyModifierFlags({false, false, true}), unsigned(MOD_SHIFT | MOD_NOREPEAT));
}

TEST(WindowsHotkey, RegisteredChangedAndReleased) {
  auto hotkey = MakeWindowsHotkey();
  auto events = std::make_shared<GlobalHotkeyQueue>(16);
  ASSERT_TRUE(hotkey->CanRegister(ctrlAlt("K")).ok());
  ASSERT_TRUE(hotkey->Register(ctrlAlt("K"), events).ok());
  // Held by this process on another thread: the probe is refused all the same.
  EXPECT_EQ(hotkey->CanRegister(ctrlAlt("K")).message(), kInUse);

  // A change holds the new combination and lets the old one go.
  ASSERT_TRUE(hotkey->Register(ctrlAlt("J"), events).ok());
  EXPECT_EQ(hotkey->CanRegister(ctrlAlt("J")).message(), kInUse);
  EXPECT_TRUE(hotkey->CanRegister(ctrlAlt("K")).ok());

  ASSERT_TRUE(hotkey->Unregister().ok());
  EXPECT_TRUE(hotkey->CanRegister(ctrlAlt("J")).ok());
  EXPECT_TRUE(hotkey->Unregister().ok());
  EXPECT_FALSE(hotkey->Register(ctrlAlt("Esc"), events).ok());
}

TEST(WindowsHotkey, RefusedWhileAnotherProcessHoldsIt) {
  auto hotkey = MakeWindowsHotkey();
  auto events = std::make_shared<GlobalHotkeyQueue>(16);
  ASSERT_TRUE(hotkey->Register(ctrlAlt("J"), events).ok());
  {
    testing::HelperProcess holder("hold-hotkey", "");
    ASSERT_TRUE(holder.WaitReady());
    EXPECT_EQ(hotkey->CanRegister(ctrlAlt("K")).message(), kInUse);
    EXPECT_EQ(hotkey->Register(ctrlAlt("K"), events).message(), kInUse);
    // The old combination stays registered.
    EXPECT_EQ(hotkey->CanRegister(ctrlAlt("J")).message(), kInUse);
  }
  // The holder is gone, and the key with it.
  EXPECT_TRUE(hotkey->Register(ctrlAlt("K"), events).ok());
  EXPECT_TRUE(hotkey->CanRegister(ctrlAlt("J")).ok());
}

}  // namespace
}  // namespace calventa::platform
