#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/bounded_queue.h"
#include "common/rect.h"
#include "common/strings.h"
#include "common/thread_pool.h"
#include "common/ticker.h"

using namespace calventa;

TEST(Quote, EscapesLikeOurMessages) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
      {"汉字", "\"汉字\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.want);
}

// The C99 sizes mean the same on every build (Windows' old formatter knows
// neither %zu nor %lld).
TEST(Strprintf, FormatsSizedIntegers) {
  EXPECT_EQ(strprintf("%zu|%lld|%llu|%s", size_t{4096}, -9000000000LL, 18000000000ULL, "x"),
            "4096|-9000000000|18000000000|x");
  EXPECT_EQ(errorf("%zu bytes", size_t{7}).message(), "7 bytes");
}

TEST(RectText, PrintsWithFieldNames) {
  EXPECT_EQ((Rect{10, 20, 30, 40}).str(), "{Left:10 Top:20 Right:30 Bottom:40}");
  EXPECT_TRUE((Rect{5, 5, 5, 9}).empty());
  EXPECT_FALSE((Rect{0, 0, 1, 1}).empty());
}

TEST(BoundedQueue, DropsWhenFullAndDrainsAfterClose) {
  BoundedQueue<int> q(2);
  EXPECT_TRUE(q.tryPush(1));
  EXPECT_TRUE(q.tryPush(2));
  EXPECT_FALSE(q.tryPush(3)) << "full: dropped, never blocks";
  q.close();
  EXPECT_FALSE(q.tryPush(4));
  EXPECT_EQ(q.pop(), 1);
  EXPECT_EQ(q.pop(), 2);
  EXPECT_EQ(q.pop(), std::nullopt);
}

TEST(BoundedQueue, CloseWakesAWaitingConsumer) {
  BoundedQueue<int> q(4);
  std::thread consumer([&] { EXPECT_EQ(q.pop(), std::nullopt); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  q.close();
  consumer.join();
}

TEST(PeriodicTask, SlowRunsDoNotPileUp) {
  std::atomic<int> runs{0};
  PeriodicTask task;
  task.start(std::chrono::milliseconds(5), [&] {
    runs++;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  task.stop();
  int seen = runs.load();
  // 200 ms of 30 ms runs: at most about 7, never the 40 ticks of the period.
  EXPECT_GE(seen, 2);
  EXPECT_LE(seen, 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(runs.load(), seen) << "stopped means joined";
}

TEST(PeriodicTask, StopIsPromptAndRepeatable) {
  PeriodicTask task;
  task.start(std::chrono::hours(1), [] {});
  auto t0 = std::chrono::steady_clock::now();
  task.stop();
  task.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_FALSE(task.running());
}

TEST(SleepUnlessStopped, SaysWhetherItSleptFully) {
  std::stop_source source;
  EXPECT_TRUE(sleepUnlessStopped(source.get_token(), std::chrono::milliseconds(1)));
  // A loop that sleeps while this answers true must end once stopped.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    source.request_stop();
  });
  EXPECT_FALSE(sleepUnlessStopped(source.get_token(), std::chrono::hours(1)));
  EXPECT_FALSE(sleepUnlessStopped(source.get_token(), std::chrono::hours(1)));
}

TEST(ThreadPool, RunsQueuedJobsBeforeJoining) {
  std::atomic<int> done{0};
  {
    ThreadPool pool(2);
    for (int i = 0; i < 20; ++i) pool.post([&] { done++; });
  }
  EXPECT_EQ(done.load(), 20);
  ThreadPool pool(1);
  pool.shutdown();
  EXPECT_FALSE(pool.post([] {}));
}
