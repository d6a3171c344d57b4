#include "common/clock.h"

#include <thread>

namespace calventa {

namespace {
class SystemClock final : public Clock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wallNow() const override {
    return std::chrono::system_clock::now();
  }
  void sleepFor(duration d) override { std::this_thread::sleep_for(d); }
};
}  // namespace

std::shared_ptr<Clock> Clock::system() {
  static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace calventa
