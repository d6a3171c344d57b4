// The ticker that sleeps until woken: driven by hand (zero period) for its
// rules, and once on its own thread for the wake across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include "common/ticker.h"

namespace calventa {
namespace {

using namespace std::chrono_literals;

// A script of answers: tick n answers answers[n] (then false).
struct Script {
  std::vector<bool> answers;
  size_t ran = 0;
  std::function<void()> during;  // runs inside the next tick
  bool next() {
    if (during) {
      auto fn = std::move(during);
      during = nullptr;
      fn();
    }
    bool keep = ran < answers.size() && answers[ran];
    ++ran;
    return keep;
  }
};

TEST(WakeableTicker, RunsOnStartAndWhileTheTickAsksForMore) {
  WakeableTicker t;
  Script s{{true, true, false}, 0, {}};
  t.start(0ms, [&] { return s.next(); });
  EXPECT_TRUE(t.awake());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.runPending()) << "tick " << i;
  EXPECT_FALSE(t.awake());
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(t.runPending());
  EXPECT_EQ(s.ran, 3u);
}

TEST(WakeableTicker, AWakeRunsOneTickThenItSleepsAgain) {
  WakeableTicker t;
  Script s{{false, false}, 0, {}};
  t.start(0ms, [&] { return s.next(); });
  ASSERT_TRUE(t.runPending());
  ASSERT_FALSE(t.awake());
  t.wake();
  t.wake();  // several notices before the tick: still one tick
  EXPECT_TRUE(t.awake());
  EXPECT_TRUE(t.runPending());
  EXPECT_FALSE(t.runPending());
  EXPECT_EQ(s.ran, 2u);
}

TEST(WakeableTicker, AWakeDuringATickKeepsTheTicksGoing) {
  WakeableTicker t;
  Script s{{false, false, false}, 0, {}};
  t.start(0ms, [&] { return s.next(); });
  s.during = [&] { t.wake(); };  // the pointer moved after the tick read it
  ASSERT_TRUE(t.runPending());
  EXPECT_TRUE(t.awake());
  ASSERT_TRUE(t.runPending());  // sees the new position, nothing more came
  EXPECT_FALSE(t.awake());
}

TEST(WakeableTicker, NoTicksBeforeStartOrAfterStop) {
  WakeableTicker t;
  t.wake();
  EXPECT_FALSE(t.runPending());
  Script s{{true}, 0, {}};
  t.start(0ms, [&] { return s.next(); });
  t.stop();
  t.stop();
  EXPECT_TRUE(t.runPending());  // a manual ticker has no thread to stop
}

TEST(WakeableTicker, OnItsThreadSleepsUntilWokenFromAnother) {
  WakeableTicker t;
  std::atomic<int> ran{0};
  std::promise<void> first, second;
  t.start(5ms, [&] {
    int n = ++ran;
    if (n == 1) first.set_value();
    if (n == 2) second.set_value();
    return false;
  });
  ASSERT_EQ(first.get_future().wait_for(10s), std::future_status::ready);
  // Asleep: no timeout wakes it. Its state says so; the count stays.
  for (int i = 0; i < 10000 && t.awake(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(t.awake());
  EXPECT_EQ(ran.load(), 1);
  std::thread([&] { t.wake(); }).join();
  ASSERT_EQ(second.get_future().wait_for(10s), std::future_status::ready);
  t.stop();
  EXPECT_EQ(ran.load(), 2);
}

TEST(WakeableTicker, StopEndsASleepingThread) {
  WakeableTicker t;
  std::promise<void> ran;
  t.start(5ms, [&] {
    ran.set_value();
    return false;
  });
  ASSERT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
  t.stop();  // returns: the sleeping thread saw the stop
  SUCCEED();
}

}  // namespace
}  // namespace calventa
