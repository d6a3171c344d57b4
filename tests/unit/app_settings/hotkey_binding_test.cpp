#include "app/hotkey_binding.h"

#include <gtest/gtest.h>

namespace calventa::app {
namespace {

constexpr uint32_t kCtrlAlt = MOD_CONTROL | MOD_ALT | MOD_NOREPEAT;

struct ParseCase {
  const char* input;
  const char* display;
  uint32_t modifiers;
  uint32_t key;
};

TEST(ParseGlobalHotkeyBinding, AcceptsAndCanonicalises) {
  const ParseCase cases[] = {
      {" ctrl + alt + space ", "Ctrl+Alt+Space", kCtrlAlt, 32},
      {"Ctrl+Alt+Space", "Ctrl+Alt+Space", kCtrlAlt, 32},
      {"alt+ctrl+k", "Ctrl+Alt+K", kCtrlAlt, 'K'},
      {"Shift+control+f5", "Ctrl+Shift+F5", MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 116},
      {"ctrl+F05", "Ctrl+F5", MOD_CONTROL | MOD_NOREPEAT, 116},
      {"ctrl+f1", "Ctrl+F1", MOD_CONTROL | MOD_NOREPEAT, 112},
      {"ctrl+F24", "Ctrl+F24", MOD_CONTROL | MOD_NOREPEAT, 135},
      {"ctrl+F 7", "Ctrl+F7", MOD_CONTROL | MOD_NOREPEAT, 118},
      {"ctrl+F9x", "Ctrl+F9", MOD_CONTROL | MOD_NOREPEAT, 120},
      {"ctrl+f", "Ctrl+F", MOD_CONTROL | MOD_NOREPEAT, 'F'},
      {"Shift+Alt+Ctrl+0", "Ctrl+Alt+Shift+0", MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_NOREPEAT, '0'},
      {"alt+9", "Alt+9", MOD_ALT | MOD_NOREPEAT, '9'},
      {"ctrl+arrowup", "Ctrl+Up", MOD_CONTROL | MOD_NOREPEAT, 38},
      {"ctrl+Down", "Ctrl+Down", MOD_CONTROL | MOD_NOREPEAT, 40},
      {"ctrl+ARROWLEFT", "Ctrl+Left", MOD_CONTROL | MOD_NOREPEAT, 37},
      {"ctrl+right", "Ctrl+Right", MOD_CONTROL | MOD_NOREPEAT, 39},
      {"ctrl+ins", "Ctrl+Insert", MOD_CONTROL | MOD_NOREPEAT, 45},
      {"ctrl+del", "Ctrl+Delete", MOD_CONTROL | MOD_NOREPEAT, 46},
      {"ctrl+home", "Ctrl+Home", MOD_CONTROL | MOD_NOREPEAT, 36},
      {"ctrl+end", "Ctrl+End", MOD_CONTROL | MOD_NOREPEAT, 35},
      {"ctrl+pgup", "Ctrl+PageUp", MOD_CONTROL | MOD_NOREPEAT, 33},
      {"ctrl+PageDown", "Ctrl+PageDown", MOD_CONTROL | MOD_NOREPEAT, 34},
      {"ctrl+tab", "Ctrl+Tab", MOD_CONTROL | MOD_NOREPEAT, 9},
      {"ctrl+return", "Ctrl+Enter", MOD_CONTROL | MOD_NOREPEAT, 13},
      {"ctrl+backspace", "Ctrl+Backspace", MOD_CONTROL | MOD_NOREPEAT, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto spec = parseGlobalHotkeyBinding(c.input);
    ASSERT_TRUE(spec.ok()) << spec.message();
    EXPECT_EQ(spec->display, c.display);
    EXPECT_EQ(spec->modifiers, c.modifiers);
    EXPECT_EQ(spec->key, c.key);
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

TEST(VirtualKeyForHotkeyToken, KnowsTheTableAndNothingElse) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    auto k = virtualKeyForHotkeyToken(std::string(1, static_cast<char>(c + 32)));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->virtualKey, static_cast<uint32_t>(c));
    EXPECT_EQ(k->name, std::string(1, c));
  }
  for (int n = 1; n <= 24; ++n) {
    auto k = virtualKeyForHotkeyToken(" f" + std::to_string(n) + " ");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->virtualKey, static_cast<uint32_t>(111 + n));
    EXPECT_EQ(k->name, "F" + std::to_string(n));
  }
  for (const char* bad : {"", "Esc", "Win", ",", "AB", "F+", "F99999999999999999999", "Ä", "Spacebar"})
    EXPECT_FALSE(virtualKeyForHotkeyToken(bad)) << bad;
  auto plus = virtualKeyForHotkeyToken("f+2");
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->name, "F2");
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
  Status Register(uint32_t, uint32_t, std::shared_ptr<platform::GlobalHotkeyQueue>) override {
    return Status::Ok();
  }
  Status CanRegister(uint32_t modifiers, uint32_t key) override {
    probes.emplace_back(modifiers, key);
    return answer;
  }
  Status Unregister() override { return Status::Ok(); }
  std::vector<std::pair<uint32_t, uint32_t>> probes;
  Status answer;
};

TEST(CanRegisterGlobalHotkey, ParsesThenProbesTheBackend) {
  RecordingBackend backend;
  EXPECT_TRUE(CanRegisterGlobalHotkey(&backend, "ctrl+alt+k").ok());
  ASSERT_EQ(backend.probes.size(), 1u);
  EXPECT_EQ(backend.probes[0], std::make_pair(kCtrlAlt, uint32_t{'K'}));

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
