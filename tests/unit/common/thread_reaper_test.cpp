#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "common/thread_reaper.h"
#include "common/ticker.h"

namespace calventa {
namespace {

TEST(JoinLater, JoinsAThreadOnceItEnds) {
  std::promise<void> release;
  std::atomic<bool> finished{false};
  std::thread t([&, gate = release.get_future().share()] {
    gate.wait();
    finished = true;
  });
  joinLater(std::move(t));
  release.set_value();
  for (int i = 0; i < 400 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(finished.load());
}

TEST(PeriodicTask, StoppedFromItsOwnTickRunsNoMoreTicks) {
  PeriodicTask task;
  std::atomic<int> ticks{0};
  std::promise<void> stopped;
  task.start(std::chrono::milliseconds(1), [&] {
    if (++ticks == 1) {
      task.stop();
      stopped.set_value();
    }
  });
  stopped.get_future().wait();
  EXPECT_FALSE(task.running()) << "the thread was handed over, not left behind";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ticks.load(), 1);
}

}  // namespace
}  // namespace calventa
