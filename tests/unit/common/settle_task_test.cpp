#include "fakes/waits.h"
#include "common/settle_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace calventa {
namespace {

using namespace std::chrono_literals;

using calventa::testing::eventually;

TEST(SettleTask, RunsOnceAfterABurstOfPokes) {
  std::atomic<int> runs{0};
  SettleTask task;
  task.start(30ms, 1000ms, [&] { ++runs; });
  for (int i = 0; i < 5; ++i) task.poke();
  ASSERT_TRUE(eventually([&] { return runs.load() == 1; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(runs.load(), 1) << "no poke, no further run";
  task.poke();
  ASSERT_TRUE(eventually([&] { return runs.load() == 2; }));
}

TEST(SettleTask, NeverRunsWithoutAPoke) {
  std::atomic<int> runs{0};
  SettleTask task;
  task.start(10ms, 10ms, [&] { ++runs; });
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(runs.load(), 0);
}

TEST(SettleTask, ABusyStretchStillRunsByItsLimit) {
  std::atomic<int> runs{0};
  SettleTask task;
  task.start(200ms, 250ms, [&] { ++runs; });
  // Pokes keep coming faster than the quiet period for much longer than the limit.
  auto end = std::chrono::steady_clock::now() + 2s;
  bool ranWhileBusy = false;
  while (std::chrono::steady_clock::now() < end && !ranWhileBusy) {
    task.poke();
    std::this_thread::sleep_for(20ms);
    ranWhileBusy = runs.load() > 0;
  }
  EXPECT_TRUE(ranWhileBusy);
}

TEST(SettleTask, StopDropsAPendingRunAndLaterPokesAreIgnored) {
  std::atomic<int> runs{0};
  SettleTask task;
  task.poke();  // before start: ignored
  task.start(100ms, 100ms, [&] { ++runs; });
  task.poke();
  task.stop();
  task.poke();
  task.stop();
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(runs.load(), 0);
  EXPECT_FALSE(task.running());
}

TEST(SettleTask, CanBeStoppedFromItsOwnJob) {
  std::atomic<int> runs{0};
  SettleTask task;
  task.start(5ms, 5ms, [&] {
    ++runs;
    task.stop();
  });
  task.poke();
  ASSERT_TRUE(eventually([&] { return runs.load() == 1 && !task.running(); }));
}

}  // namespace
}  // namespace calventa
