#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/hotkey_manager.h"
#include "platform/linux/hotkey_x11.h"

// After gtest: X defines names gtest uses.
#include <X11/X.h>
#include <X11/keysym.h>

using namespace calventa;
using namespace calventa::platform;

namespace {

// Runtimes that hold combinations in a shared table, like a display server.
struct FakeSystem {
  std::mutex mu;
  std::map<HotkeyCombo, int> held;  // combination -> holders
  std::vector<HotkeyCombo> foreign;  // held by another program
  std::vector<std::string> log;
  std::function<void()> lastPress;
  int starts = 0;

  bool takenElsewhere(const HotkeyCombo& c) {
    for (auto& f : foreign)
      if (f == c) return true;
    return false;
  }
};

class FakeRuntime final : public HotkeyRuntime {
 public:
  FakeRuntime(FakeSystem& sys, HotkeyCombo c) : sys_(sys), c_(c) {}
  ~FakeRuntime() override { Stop(); }
  void Stop() override {
    if (stopped_) return;
    stopped_ = true;
    std::lock_guard lock(sys_.mu);
    sys_.held[c_]--;
    sys_.log.push_back("stop " + c_.key);
  }

 private:
  FakeSystem& sys_;
  HotkeyCombo c_;
  bool stopped_ = false;
};

class HotkeyManagerTest : public ::testing::Test {
 protected:
  HotkeyManagerTest()
      : manager_(
            [this](const HotkeyCombo& c, std::function<void()> onPress)
                -> Result<std::unique_ptr<HotkeyRuntime>> {
              std::lock_guard lock(sys_.mu);
              sys_.starts++;
              if (sys_.takenElsewhere(c) || sys_.held[c] > 0)
                return Error("global hotkey is already in use by another application");
              sys_.held[c]++;
              sys_.log.push_back("start " + c.key);
              sys_.lastPress = onPress;
              return std::unique_ptr<HotkeyRuntime>(std::make_unique<FakeRuntime>(sys_, c));
            },
            [this](const HotkeyCombo& c) -> Status {
              std::lock_guard lock(sys_.mu);
              if (sys_.takenElsewhere(c) || sys_.held[c] > 0)
                return Error("global hotkey is already in use by another application");
              return Status::Ok();
            }) {}

  int holders(const HotkeyCombo& c) {
    std::lock_guard lock(sys_.mu);
    return sys_.held[c];
  }

  FakeSystem sys_;
  GlobalHotkeyManager manager_;
  std::shared_ptr<GlobalHotkeyQueue> events_ = std::make_shared<GlobalHotkeyQueue>(16);
};

const HotkeyModifiers kCtrlAlt{true, true, false};
HotkeyChord chord(const char* key) { return HotkeyChord{kCtrlAlt, key}; }

TEST_F(HotkeyManagerTest, SameBindingIsANoOp) {
  ASSERT_TRUE(manager_.Register(chord("Space"), events_).ok());
  // The same combination again starts nothing new.
  ASSERT_TRUE(manager_.Register(chord("Space"), events_).ok());
  EXPECT_EQ(sys_.starts, 1);
  EXPECT_EQ(holders(chord("Space")), 1);
}

TEST_F(HotkeyManagerTest, NewBindingIsLiveBeforeTheOldIsReleased) {
  ASSERT_TRUE(manager_.Register(chord("Space"), events_).ok());
  ASSERT_TRUE(manager_.Register(chord("K"), events_).ok());
  EXPECT_EQ(sys_.log, (std::vector<std::string>{"start Space", "start K", "stop Space"}));
  EXPECT_EQ(holders(chord("Space")), 0);
  EXPECT_EQ(holders(chord("K")), 1);
  // The old combination is free again: a probe accepts it.
  EXPECT_TRUE(manager_.CanRegister(chord("Space")).ok());
}

TEST_F(HotkeyManagerTest, FailedUpdateKeepsTheOldBinding) {
  ASSERT_TRUE(manager_.Register(chord("Space"), events_).ok());
  sys_.foreign.push_back(chord("J"));
  Status st = manager_.Register(chord("J"), events_);
  EXPECT_EQ(st.message(), "global hotkey is already in use by another application");
  EXPECT_EQ(holders(chord("Space")), 1);
  EXPECT_TRUE(manager_.active());
  // And the old binding still delivers.
  sys_.lastPress();
  EXPECT_EQ(events_->size(), 1u);
}

TEST_F(HotkeyManagerTest, ProbeRefusesHeldCombinations) {
  sys_.foreign.push_back(chord("J"));
  EXPECT_FALSE(manager_.CanRegister(chord("J")).ok());
  EXPECT_TRUE(manager_.CanRegister(chord("H")).ok());
  EXPECT_FALSE(manager_.active());
}

TEST_F(HotkeyManagerTest, SeventeenPressesGiveSixteenEvents) {
  ASSERT_TRUE(manager_.Register(chord("Space"), events_).ok());
  for (int i = 0; i < 17; i++) sys_.lastPress();
  EXPECT_EQ(events_->size(), 16u);
  auto e = events_->pop();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->type, "triggered");
}

TEST_F(HotkeyManagerTest, StopTwiceIsHarmlessAndFreesTheKey) {
  ASSERT_TRUE(manager_.Register(chord("Space"), events_).ok());
  EXPECT_TRUE(manager_.Unregister().ok());
  EXPECT_TRUE(manager_.Unregister().ok());
  EXPECT_FALSE(manager_.active());
  EXPECT_EQ(holders(chord("Space")), 0);
  // The queue stays open after a stop.
  EXPECT_FALSE(events_->closed());
}

TEST_F(HotkeyManagerTest, NoQueueIsRefused) {
  EXPECT_FALSE(manager_.Register(chord("Space"), nullptr).ok());
  EXPECT_EQ(sys_.starts, 0);
}

TEST(X11HotkeyKeys, KeyNamesMapToKeysyms) {
  struct Case {
    const char* key;
    unsigned long sym;
  } cases[] = {{"Space", XK_space}, {"K", XK_k},         {"A", XK_a},           {"0", XK_0},
               {"9", XK_9},         {"F1", XK_F1},       {"F5", XK_F5},         {"F24", XK_F24},
               {"Up", XK_Up},       {"PageUp", XK_Prior}, {"PageDown", XK_Next}, {"Enter", XK_Return},
               {"Backspace", XK_BackSpace}, {"Tab", XK_Tab}, {"Delete", XK_Delete},
               {"F25", NoSymbol},   {"F0", NoSymbol},    {"k", NoSymbol},       {"Esc", NoSymbol},
               {"", NoSymbol}};
  for (const auto& c : cases) EXPECT_EQ(keysymForKeyName(c.key), c.sym) << c.key;
}

TEST(X11HotkeyKeys, EveryLockMixIsGrabbed) {
  auto v = grabModifierVariants(ControlMask | Mod1Mask, {LockMask, Mod2Mask, Mod5Mask});
  ASSERT_EQ(v.size(), 8u);
  for (unsigned mods : v) EXPECT_EQ(mods & (ControlMask | Mod1Mask), ControlMask | Mod1Mask);
  EXPECT_NE(std::find(v.begin(), v.end(), ControlMask | Mod1Mask | LockMask | Mod2Mask | Mod5Mask),
            v.end());
  // No lock masks: the combination alone.
  EXPECT_EQ(grabModifierVariants(ShiftMask, {}), std::vector<unsigned>{ShiftMask});
}

}  // namespace
