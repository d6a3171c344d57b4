// Start at log-in: the flag the state shows, cached for a while since the
// state is built often, and the toggle.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "common/clock.h"
#include "common/result.h"
#include "platform/autostart.h"
#include "platform/process_launch.h"

namespace calventa::app {

class AutoStartControl {
 public:
  AutoStartControl(std::shared_ptr<platform::Autostart> autostart, std::shared_ptr<Clock> clock,
                   std::shared_ptr<platform::ProcessLauncher> processes)
      : autostart_(std::move(autostart)), clock_(std::move(clock)), processes_(std::move(processes)) {}

  // The cached flag; asks the system when the cache is old. A failed
  // question keeps the last answer.
  bool enabled();
  Status toggle();

 private:
  void remember(bool value);

  std::shared_ptr<platform::Autostart> autostart_;
  std::shared_ptr<Clock> clock_;
  // Names the program the entry starts.
  std::shared_ptr<platform::ProcessLauncher> processes_;
  // Guards the cache only.
  std::mutex mu_;
  bool cached_ = false;
  Clock::time_point fetched_{};
};

}  // namespace calventa::app
