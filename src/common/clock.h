// Injectable time source, so timing rules are tested without sleeping.
#pragma once

#include <chrono>
#include <memory>

namespace calventa {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  virtual time_point now() const = 0;
  virtual std::chrono::system_clock::time_point wallNow() const = 0;
  // Blocks the calling thread; fakes advance their time instead.
  virtual void sleepFor(duration d) = 0;

  static std::shared_ptr<Clock> system();
};

}  // namespace calventa
