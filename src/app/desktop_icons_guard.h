// The controller's side of hiding the desktop's own icons: when to hide, what
// to put back, and a marker that survives a crash so a later start puts the
// user's setting back when the process that hid it is gone.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "common/clock.h"
#include "common/result.h"
#include "platform/desktop_icons.h"
#include "platform/owner_marker.h"

namespace calventa::app {

class DesktopIconsGuard {
 public:
  // Any dependency may be null: the operations then fail or do nothing.
  DesktopIconsGuard(std::shared_ptr<platform::DesktopIcons> icons,
                    std::shared_ptr<platform::OwnerMarker> marker, std::shared_ptr<Clock> clock);

  // A marker of a process that is gone: put its setting back, then remove it.
  // Fails (keeping the marker) when the setting cannot be put back; this
  // process then leaves the icons alone, so the marker is not overwritten.
  // A process that is about to hide the icons (willHide) takes the marker
  // over instead: its setting becomes this process's to put back and icons
  // still hidden stay as they are, since showing them only to hide them again
  // makes some desktops stumble.
  Status RecoverAbandoned(bool willHide = false);

  Result<bool> Visible();

  struct HideOutcome {
    bool hid = false;        // this call hid them (and wrote the marker)
    std::string warning;     // the visibility could not be read
    std::string error;       // they could not be hidden
  };
  // Hides visible icons for this process's life.
  HideOutcome HideForSession();

  // Flips the visibility, read and set as one step; gives the new visibility.
  Result<bool> Toggle();

  bool ShouldRestore();
  // Puts back the setting found when this process hid the icons, then drops
  // the marker; on failure the marker stays for the next start.
  Status RestoreAtExit();

 private:
  Status writeMarker(const std::string& setting);
  // Makes an ended process's setting this process's own, the icons hidden;
  // false when that could not be done and the setting is to be put back.
  bool takeOver(const std::string& setting, int64_t endedPid);

  const std::shared_ptr<platform::DesktopIcons> icons_;
  const std::shared_ptr<platform::OwnerMarker> marker_;
  const std::shared_ptr<Clock> clock_;
  std::mutex mu_;  // one read-and-set at a time
  bool hidBySession_ = false;
  bool blocked_ = false;  // an ended process's setting is still owed
  std::string savedSetting_;
};

}  // namespace calventa::app
