// The shell process's handling of the desktop's own icons, over the guard
// that decides when to hide and what to put back (crash-safe marker
// included): the part the controller wires, logs and reports.
#pragma once

#include <memory>
#include <mutex>

#include "app/desktop_icons_guard.h"
#include "common/clock.h"
#include "common/result.h"
#include "platform/desktop_icons.h"
#include "platform/owner_marker.h"

namespace calventa::app {

class ShellLink;

class DesktopIconsControl {
 public:
  DesktopIconsControl(std::shared_ptr<platform::DesktopIcons> icons,
                      std::shared_ptr<platform::OwnerMarker> marker, std::shared_ptr<Clock> clock,
                      ShellLink& link)
      : guard_(std::move(icons), std::move(marker), std::move(clock)), link_(link) {}

  // Puts back what an ended process hid (takes it over when this process
  // hides them next: willHide), then records whether the icons are hidden
  // now, before anything changes them.
  void captureBaseline(bool willHide = false);
  // Hides them for this process's life.
  void ensureHidden();
  Status toggle();
  // At exit: puts back what this process hid.
  void restore();
  // What the desktop shows now; the last known answer when it cannot be read
  // (another process may have toggled it).
  bool hidden();
  // Why the last look at the desktop's icons failed; empty when it worked.
  std::string note();

 private:
  DesktopIconsGuard guard_;
  ShellLink& link_;
  // Guards the last known answer only; the guard has its own lock.
  std::mutex mu_;
  bool hidden_ = false;
  std::string note_;
};

}  // namespace calventa::app
