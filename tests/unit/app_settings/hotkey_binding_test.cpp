#include "app/hotkey_binding.h"

#include <gtest/gtest.h>

namespace calventa::app {
namespace {

using platform::HotkeyModifiers;
constexpr HotkeyModifiers kCtrl{true, false, false};
constexpr HotkeyModifiers kAlt{false, true, false};
constexpr HotkeyModifiers kCtrlAlt{true, true, false};
constexpr HotkeyModifiers kCtrlShift{true, false, true};
constexpr HotkeyModifiers kAll{true, true, true};

struct ParseCase {
  const char* input;
  const char* display;
  HotkeyModifiers modifiers;
  const char* key;
};

TEST(ParseGlobalHotkeyBinding, AcceptsAndCanonicalises) {
  const ParseCase cases[] = {
      {" ctrl + alt + space ", "Ctrl+Alt+Space", kCtrlAlt, "Space"},
      {"Ctrl+Alt+Space", "Ctrl+Alt+Space", kCtrlAlt, "Space"},
      {"alt+ctrl+k", "Ctrl+Alt+K", kCtrlAlt, "K"},
      {"Shift+control+f5", "Ctrl+Shift+F5", kCtrlShift, "F5"},
      {"ctrl+F05", "Ctrl+F5", kCtrl, "F5"},
      {"ctrl+f1", "Ctrl+F1", kCtrl, "F1"},
      {"ctrl+F24", "Ctrl+F24", kCtrl, "F24"},
      {"ctrl+F 7", "Ctrl+F7", kCtrl, "F7"},
      {"ctrl+F9x", "Ctrl+F9", kCtrl, "F9"},
      {"ctrl+f", "Ctrl+F", kCtrl, "F"},
      {"Shift+Alt+Ctrl+0", "Ctrl+Alt+Shift+0", kAll, "0"},
      {"alt+9", "Alt+9", kAlt, "9"},
      {"ctrl+arrowup", "Ctrl+Up", kCtrl, "Up"},
      {"ctrl+Down", "Ctrl+Down", kCtrl, "Down"},
      {"ctrl+ARROWLEFT", "Ctrl+Left", kCtrl, "Left"},
      {"ctrl+right", "Ctrl+Right", kCtrl, "Right"},
      {"ctrl+ins", "Ctrl+Insert", kCtrl, "Insert"},
      {"ctrl+del", "Ctrl+Delete", kCtrl, "Delete"},
      {"ctrl+home", "Ctrl+Home", kCtrl, "Home"},
      {"ctrl+end", "Ctrl+End", kCtrl, "End"},
      {"ctrl+pgup", "Ctrl+PageUp", kCtrl, "PageUp"},
      {"ctrl+PageDown", "Ctrl+PageDown", kCtrl, "PageDown"},
      {"ctrl+tab", "Ctrl+Tab", kCtrl, "Tab"},
      {"ctrl+return", "Ctrl+Enter", kCtrl, "Enter"},
      {"ctrl+backspace", "Ctrl+Backspace", kCtrl, "Backspace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto spec = parseGlobalHotkeyBinding(c.input);
    ASSERT_TRUE(spec.ok()) << spec.message();
    EXPECT_EQ(spec->display, c.display);
    EXPECT_EQ(spec->chord.modifiers, c.modifiers);
    EXPECT_EQ(spec->chord.key, c.key);
  }
}

TEST(ParseGlobalHotkeyBinding, RefusesWithItsMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "global hotkey cannot be empty"},
      {"   ", "global hotkey cannot be empty"},
      {"K", "global hotkey must include at least one modifier and one key"},
      {"Ctrl+Shift", "global hotkey must include a non-modifier key"},
      {"K+J", "global hotkey can only contain one main key"},
      {"Ctrl++", "global hotkey contains an empty segment"},
      {"Ctrl+ +K", "global hotkey contains an empty segment"},
      {"Win+K", "unsupported global hotkey key \"Win\""},
      {"Ctrl+Control+K", "global hotkey repeats Ctrl"},
      {"Alt+alt+K", "global hotkey repeats Alt"},
      {"shift+Shift+K", "global hotkey repeats Shift"},
      {"Ctrl+F25", "unsupported global hotkey key \"F25\""},
      {"Ctrl+F0", "unsupported global hotkey key \"F0\""},
      {"Ctrl+F-3", "unsupported global hotkey key \"F-3\""},
      {"Ctrl+ Esc ", "unsupported global hotkey key \"Esc\""},
      {"Ctrl+\"a\"", "unsupported global hotkey key \"\\\"a\\\"\""},
      {"K+Ctrl+K", "global hotkey can only contain one main key"},
      // The first problem met ends the walk.
      {"Win+Ctrl+Ctrl", "unsupported global hotkey key \"Win\""},
      {"Ctrl+Ctrl+Win", "global hotkey repeats Ctrl"},
      {"K+J+", "global hotkey can only contain one main key"},
  };
  for (const auto& [input, message] : cases) {
    SCOPED_TRACE(input);
    auto spec = parseGlobalHotkeyBinding(input);
    ASSERT_FALSE(spec.ok());
    EXPECT_EQ(spec.message(), message);
  }
}

TEST(HotkeyKeyName, KnowsTheTableAndNothingElse) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    auto k = hotkeyKeyName(std::string(1, static_cast<char>(c + 32)));
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, std::string(1, c));
  }
  for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(hotkeyKeyName(std::string(1, c)), std::string(1, c));
  for (int n = 1; n <= 24; ++n) {
    auto k = hotkeyKeyName(" f" + std::to_string(n) + " ");
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, "F" + std::to_string(n));
  }
  for (const char* bad : {"", "Esc", "Win", ",", "AB", "F+", "F99999999999999999999", "Ä", "Spacebar"})
    EXPECT_FALSE(hotkeyKeyName(bad)) << bad;
  auto plus = hotkeyKeyName("f+2");
  ASSERT_TRUE(plus);
  EXPECT_EQ(*plus, "F2");
}

TEST(NormalizeHotkeys, StoredAndTyped) {
  EXPECT_EQ(normalizeStoredGlobalHotkey("alt+ctrl+k"), "Ctrl+Alt+K");
  EXPECT_EQ(normalizeStoredGlobalHotkey("Win+K"), "Ctrl+Alt+Space");
  EXPECT_EQ(normalizeStoredGlobalHotkey("  "), "Ctrl+Alt+Space");

  auto blank = normalizeGlobalHotkeySetting("  ");
  ASSERT_TRUE(blank.ok());
  EXPECT_EQ(*blank, "Ctrl+Alt+Space");
  auto typed = normalizeGlobalHotkeySetting("shift + alt + home");
  ASSERT_TRUE(typed.ok());
  EXPECT_EQ(*typed, "Alt+Shift+Home");
  auto bad = normalizeGlobalHotkeySetting("Win+K");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.message(), "unsupported global hotkey key \"Win\"");
}

class RecordingBackend final : public platform::GlobalHotkeyBackend {
 public:
  Status Register(const platform::HotkeyChord&, std::shared_ptr<platform::GlobalHotkeyQueue>) override {
    return Status::Ok();
  }
  Status CanRegister(const platform::HotkeyChord& chord) override {
    probes.push_back(chord);
    return answer;
  }
  Status Unregister() override { return Status::Ok(); }
  std::vector<platform::HotkeyChord> probes;
  Status answer;
};

TEST(CanRegisterGlobalHotkey, ParsesThenProbesTheBackend) {
  RecordingBackend backend;
  EXPECT_TRUE(CanRegisterGlobalHotkey(&backend, "ctrl+alt+k").ok());
  ASSERT_EQ(backend.probes.size(), 1u);
  EXPECT_EQ(backend.probes[0], (platform::HotkeyChord{kCtrlAlt, "K"}));

  Status bad = CanRegisterGlobalHotkey(&backend, "K");
  EXPECT_EQ(bad.message(), "global hotkey must include at least one modifier and one key");
  EXPECT_EQ(backend.probes.size(), 1u);

  backend.answer = Error("global hotkey is already in use by another application");
  EXPECT_EQ(CanRegisterGlobalHotkey(&backend, "Ctrl+Alt+K").message(),
            "global hotkey is already in use by another application");
  EXPECT_FALSE(CanRegisterGlobalHotkey(nullptr, "Ctrl+Alt+K").ok());
}

}  // namespace
}  // namespace calventa::app
