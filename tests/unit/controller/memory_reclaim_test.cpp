// Freed memory is handed back after a burst of state pushes, never on a
// timer while nothing happens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "fakes/waits.h"
#include "app_test_support.h"

using namespace calventa;
using namespace std::chrono_literals;
using calventa::testing::ControllerExtras;
using calventa::testing::Harness;

namespace {

using calventa::testing::eventually;

TEST(MemoryReclaim, TrimsOnceAfterPushesSettleAndNotAtRest) {
  auto memory = std::make_shared<fakes::FakeMemory>();
  std::atomic<int>* trims = &memory->trims;
  ControllerExtras extras;
  extras.tweak = [memory](app::AppDeps& deps) {
    deps.platform.memory = memory;
    deps.memoryReclaimDelay = 20ms;
    deps.memoryReclaimMaxWait = 1000ms;
  };
  Harness h("shell", false, false, extras);
  h.app->startup(h.shell);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(trims->load(), 0) << "nothing was pushed yet";
  h.app->domReady(h.shell);  // the first push
  ASSERT_FALSE(h.shell.events().empty());
  ASSERT_TRUE(eventually([&] { return trims->load() >= 1; }));
  int settled = trims->load();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(trims->load(), settled) << "idle: no further trim";
  h.app->emitState();
  ASSERT_TRUE(eventually([&] { return trims->load() > settled; }));
  h.app->shutdown(h.shell);
}

}  // namespace
