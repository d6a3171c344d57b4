// System-wide hotkey registration.
#pragma once

#include <compare>
#include <memory>
#include <string>

#include "common/bounded_queue.h"
#include "common/result.h"

namespace calventa::platform {

struct GlobalHotkeyEvent {
  std::string type;  // "triggered"
};

using GlobalHotkeyQueue = BoundedQueue<GlobalHotkeyEvent>;

// The modifiers held with the key.
struct HotkeyModifiers {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  auto operator<=>(const HotkeyModifiers&) const = default;
};

// A combination in no platform's codes. key is the canonical key name:
// "A".."Z", "0".."9", "F1".."F24", "Space", "Enter", "Tab", "Backspace",
// "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Up", "Down",
// "Left", "Right". Each backend translates it (X keysyms, virtual keys).
struct HotkeyChord {
  HotkeyModifiers modifiers;
  std::string key;
  auto operator<=>(const HotkeyChord&) const = default;
};

// Where a registered combination is heard.
enum class HotkeyReach {
  Everywhere,
  // Only while one of the program's own windows has the focus (X grabs under
  // XWayland): the user is better off binding the command in the desktop.
  OwnWindowsOnly,
};

// Registers one combination at a time. A held combination does not repeat.
class GlobalHotkeyBackend {
 public:
  virtual ~GlobalHotkeyBackend() = default;
  // Replaces the current registration; events go to the queue.
  virtual Status Register(const HotkeyChord& chord, std::shared_ptr<GlobalHotkeyQueue> events) = 0;
  // Whether the combination could be registered now (released again at once).
  virtual Status CanRegister(const HotkeyChord& chord) = 0;
  virtual Status Unregister() = 0;
  virtual HotkeyReach Reach() const { return HotkeyReach::Everywhere; }
};

}  // namespace calventa::platform
