// The desktop manager's icons as the shell process handles them: the state
// found at start, hidden while the shell runs, shown again at exit when this
// process hid them. Kept apart so that a fuller guard can replace it.
#pragma once

#include <memory>
#include <mutex>

#include "common/result.h"
#include "platform/desktop_icons.h"

namespace calventa::app {

class ShellLink;

class DesktopIconsControl {
 public:
  DesktopIconsControl(std::shared_ptr<platform::DesktopIcons> icons, ShellLink& link)
      : icons_(std::move(icons)), link_(link) {}

  // Records whether the icons are hidden now, before anything changes them.
  void captureBaseline();
  // Hides them; remembers to show them at exit when they were visible.
  void ensureHidden();
  Status toggle();
  // At exit: shows the icons again when this process hid them.
  void restore();
  bool hidden() const;

 private:
  std::shared_ptr<platform::DesktopIcons> icons_;
  ShellLink& link_;
  // Guards the two flags below only.
  mutable std::mutex mu_;
  bool hidden_ = false;
  bool restoreAtExit_ = false;
};

}  // namespace calventa::app
