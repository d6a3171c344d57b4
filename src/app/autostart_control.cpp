#include "app/autostart_control.h"

#include <chrono>

namespace calventa::app {

namespace {
constexpr std::chrono::seconds kCacheAge{30};
constexpr const char* kAutoStartName = "Calventa";
}  // namespace

bool AutoStartControl::enabled() {
  const auto now = clock_->now();
  bool cached;
  {
    std::lock_guard lock(mu_);
    cached = cached_;
    if (fetched_ != Clock::time_point{} && now - fetched_ < kCacheAge) return cached;
  }
  if (!autostart_) return cached;
  auto enabled = autostart_->IsAutoStartEnabled(kAutoStartName);
  if (!enabled) return cached;
  std::lock_guard lock(mu_);
  cached_ = *enabled;
  fetched_ = now;
  return *enabled;
}

Status AutoStartControl::toggle() {
  if (!autostart_) return Error("autostart is not available");
  auto enabled = autostart_->IsAutoStartEnabled(kAutoStartName);
  if (!enabled) return enabled.error();
  Result<std::string> exe =
      processes_ ? processes_->executablePath() : Result<std::string>(Error("no executable path"));
  if (!exe) return exe.error().wrap("resolve executable path");
  Status st = autostart_->SetAutoStartEnabled(kAutoStartName, *exe, !*enabled);
  if (!st) return st;
  remember(!*enabled);
  return Status::Ok();
}

void AutoStartControl::remember(bool value) {
  const auto now = clock_->now();
  std::lock_guard lock(mu_);
  cached_ = value;
  fetched_ = now;
}

}  // namespace calventa::app
