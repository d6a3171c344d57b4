#include "platform/hotkey_manager.h"

#include "common/debug_log.h"

namespace calventa::platform {

GlobalHotkeyManager::GlobalHotkeyManager(HotkeyRuntimeStarter start, HotkeyProbe probe, HotkeyReach reach)
    : start_(std::move(start)), probe_(std::move(probe)), reach_(reach) {}

GlobalHotkeyManager::~GlobalHotkeyManager() { (void)Unregister(); }

Status GlobalHotkeyManager::Register(const HotkeyChord& combo,
                                     std::shared_ptr<GlobalHotkeyQueue> events) {
  if (!events) return Error("global hotkey: no event queue");
  {
    std::lock_guard lock(mu_);
    if (active_ && active_->combo == combo && active_->events == events) return Status::Ok();
  }
  // Presses are offered without waiting; a full queue drops them.
  std::weak_ptr<GlobalHotkeyQueue> weak = events;
  auto started = start_(combo, [weak] {
    if (auto q = weak.lock()) {
      if (!q->tryPush(GlobalHotkeyEvent{"triggered"})) debugPrintf("global hotkey press dropped");
    }
  });
  if (!started) {
    debugPrintf("global hotkey: registration failed: %s", started.message().c_str());
    return started.error();
  }
  debugPrintf("global hotkey: registered");

  auto next = std::make_unique<Active>(Active{combo, events, std::move(started.value())});
  std::unique_ptr<Active> previous;
  {
    std::lock_guard lock(mu_);
    if (active_ && active_->combo == combo && active_->events == events) {
      // Another caller installed the same combination meanwhile.
      previous = std::move(next);
    } else {
      previous = std::move(active_);
      active_ = std::move(next);
    }
  }
  if (previous && previous->runtime) previous->runtime->Stop();
  return Status::Ok();
}

Status GlobalHotkeyManager::CanRegister(const HotkeyChord& chord) { return probe_(chord); }

Status GlobalHotkeyManager::Unregister() {
  std::unique_ptr<Active> taken;
  {
    std::lock_guard lock(mu_);
    taken = std::move(active_);
  }
  if (taken && taken->runtime) taken->runtime->Stop();
  return Status::Ok();
}

bool GlobalHotkeyManager::active() const {
  std::lock_guard lock(mu_);
  return active_ != nullptr;
}

}  // namespace calventa::platform
