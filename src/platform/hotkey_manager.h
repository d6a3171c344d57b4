// The live global hotkey: one registration at a time, each on a thread of its
// own (a runtime). Free of any windowing system so its rules run under fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/global_hotkey.h"

namespace calventa::platform {

// The combination a runtime grabs, in the interface's neutral terms.
using HotkeyCombo = HotkeyChord;

// One registration, live until Stop returns (the key is then free for others).
class HotkeyRuntime {
 public:
  virtual ~HotkeyRuntime() = default;
  virtual void Stop() = 0;
};

// Starts a runtime that calls onPress (on its own thread) once per press, or
// fails without holding anything.
using HotkeyRuntimeStarter = std::function<Result<std::unique_ptr<HotkeyRuntime>>(
    const HotkeyCombo& combo, std::function<void()> onPress)>;
// Whether the combination could be registered now, holding nothing afterwards.
using HotkeyProbe = std::function<Status(const HotkeyCombo& combo)>;

class GlobalHotkeyManager final : public GlobalHotkeyBackend {
 public:
  GlobalHotkeyManager(HotkeyRuntimeStarter start, HotkeyProbe probe,
                      HotkeyReach reach = HotkeyReach::Everywhere);
  ~GlobalHotkeyManager() override;

  // The same combination and queue again is a no-op; a failure keeps the old
  // registration; the new one is live before the old one is released.
  Status Register(const HotkeyChord& chord, std::shared_ptr<GlobalHotkeyQueue> events) override;
  Status CanRegister(const HotkeyChord& chord) override;
  // Harmless when nothing is registered.
  Status Unregister() override;
  HotkeyReach Reach() const override { return reach_; }

  bool active() const;

 private:
  struct Active {
    HotkeyCombo combo;
    std::shared_ptr<GlobalHotkeyQueue> events;
    std::unique_ptr<HotkeyRuntime> runtime;
  };

  const HotkeyRuntimeStarter start_;
  const HotkeyProbe probe_;
  const HotkeyReach reach_;
  mutable std::mutex mu_;  // never held while a runtime starts or stops
  std::unique_ptr<Active> active_;
};

}  // namespace calventa::platform
