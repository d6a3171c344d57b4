#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/linux/hotkey_manager.h"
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
  std::map<std::pair<uint32_t, uint32_t>, int> held;  // combination -> holders
  std::vector<std::pair<uint32_t, uint32_t>> foreign;  // held by another program
  std::vector<std::string> log;
  std::function<void()> lastPress;
  int starts = 0;

  bool takenElsewhere(const HotkeyCombo& c) {
    for (auto& f : foreign)
      if (f.first == c.modifiers && f.second == c.key) return true;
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
    sys_.held[{c_.modifiers, c_.key}]--;
    sys_.log.push_back("stop " + std::to_string(c_.key));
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
              if (sys_.takenElsewhere(c) || sys_.held[{c.modifiers, c.key}] > 0)
                return Error("global hotkey is already in use by another application");
              sys_.held[{c.modifiers, c.key}]++;
              sys_.log.push_back("start " + std::to_string(c.key));
              sys_.lastPress = onPress;
              return std::unique_ptr<HotkeyRuntime>(std::make_unique<FakeRuntime>(sys_, c));
            },
            [this](const HotkeyCombo& c) -> Status {
              std::lock_guard lock(sys_.mu);
              if (sys_.takenElsewhere(c) || sys_.held[{c.modifiers, c.key}] > 0)
                return Error("global hotkey is already in use by another application");
              return Status::Ok();
            }) {}

  int holders(uint32_t mods, uint32_t key) {
    std::lock_guard lock(sys_.mu);
    return sys_.held[{mods, key}];
  }

  FakeSystem sys_;
  GlobalHotkeyManager manager_;
  std::shared_ptr<GlobalHotkeyQueue> events_ = std::make_shared<GlobalHotkeyQueue>(16);
};

constexpr uint32_t kCtrlAlt = 0x2 | 0x1;
constexpr uint32_t kNoRepeat = 0x4000;

TEST_F(HotkeyManagerTest, SameBindingIsANoOp) {
  ASSERT_TRUE(manager_.Register(kCtrlAlt | kNoRepeat, 32, events_).ok());
  // The same combination, with or without the no-repeat flag, starts nothing new.
  ASSERT_TRUE(manager_.Register(kCtrlAlt | kNoRepeat, 32, events_).ok());
  ASSERT_TRUE(manager_.Register(kCtrlAlt, 32, events_).ok());
  EXPECT_EQ(sys_.starts, 1);
  EXPECT_EQ(holders(kCtrlAlt, 32), 1);
}

TEST_F(HotkeyManagerTest, NewBindingIsLiveBeforeTheOldIsReleased) {
  ASSERT_TRUE(manager_.Register(kCtrlAlt, 32, events_).ok());
  ASSERT_TRUE(manager_.Register(kCtrlAlt, 'K', events_).ok());
  EXPECT_EQ(sys_.log, (std::vector<std::string>{"start 32", "start 75", "stop 32"}));
  EXPECT_EQ(holders(kCtrlAlt, 32), 0);
  EXPECT_EQ(holders(kCtrlAlt, 'K'), 1);
  // The old combination is free again: a probe accepts it.
  EXPECT_TRUE(manager_.CanRegister(kCtrlAlt | kNoRepeat, 32).ok());
}

TEST_F(HotkeyManagerTest, FailedUpdateKeepsTheOldBinding) {
  ASSERT_TRUE(manager_.Register(kCtrlAlt, 32, events_).ok());
  sys_.foreign.push_back({kCtrlAlt, 'J'});
  Status st = manager_.Register(kCtrlAlt, 'J', events_);
  EXPECT_EQ(st.message(), "global hotkey is already in use by another application");
  EXPECT_EQ(holders(kCtrlAlt, 32), 1);
  EXPECT_TRUE(manager_.active());
  // And the old binding still delivers.
  sys_.lastPress();
  EXPECT_EQ(events_->size(), 1u);
}

TEST_F(HotkeyManagerTest, ProbeRefusesHeldCombinations) {
  sys_.foreign.push_back({kCtrlAlt, 'J'});
  EXPECT_FALSE(manager_.CanRegister(kCtrlAlt | kNoRepeat, 'J').ok());
  EXPECT_TRUE(manager_.CanRegister(kCtrlAlt | kNoRepeat, 'H').ok());
  EXPECT_FALSE(manager_.active());
}

TEST_F(HotkeyManagerTest, SeventeenPressesGiveSixteenEvents) {
  ASSERT_TRUE(manager_.Register(kCtrlAlt, 32, events_).ok());
  for (int i = 0; i < 17; i++) sys_.lastPress();
  EXPECT_EQ(events_->size(), 16u);
  auto e = events_->pop();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->type, "triggered");
}

TEST_F(HotkeyManagerTest, StopTwiceIsHarmlessAndFreesTheKey) {
  ASSERT_TRUE(manager_.Register(kCtrlAlt, 32, events_).ok());
  EXPECT_TRUE(manager_.Unregister().ok());
  EXPECT_TRUE(manager_.Unregister().ok());
  EXPECT_FALSE(manager_.active());
  EXPECT_EQ(holders(kCtrlAlt, 32), 0);
  // The queue stays open after a stop.
  EXPECT_FALSE(events_->closed());
}

TEST_F(HotkeyManagerTest, NoQueueIsRefused) {
  EXPECT_FALSE(manager_.Register(kCtrlAlt, 32, nullptr).ok());
  EXPECT_EQ(sys_.starts, 0);
}

TEST(X11HotkeyKeys, VirtualKeysMapToKeysyms) {
  struct Case {
    uint32_t vk;
    unsigned long sym;
  } cases[] = {{32, XK_space}, {'K', XK_k},   {'A', XK_a},      {'0', XK_0},   {'9', XK_9},
               {112, XK_F1},   {116, XK_F5},  {135, XK_F24},    {38, XK_Up},   {33, XK_Prior},
               {34, XK_Next},  {13, XK_Return}, {8, XK_BackSpace}, {9, XK_Tab}, {46, XK_Delete},
               {200, NoSymbol}};
  for (const auto& c : cases) EXPECT_EQ(keysymForVirtualKey(c.vk), c.sym) << c.vk;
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
