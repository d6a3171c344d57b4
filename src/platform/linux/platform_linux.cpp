// The Linux backend of each platform concern.
#include "platform/platform.h"
#include "platform/unsupported.h"

namespace calventa::platform {

Platform MakeDefaultPlatform() {
  Platform p;
  p.clock = Clock::system();
  p.placement = std::make_shared<UnsupportedPlacement>();
  p.desktopIcons = std::make_shared<UnsupportedDesktopIcons>();
  p.hotkey = std::make_shared<UnsupportedHotkey>();
  p.tray = std::make_shared<UnsupportedTray>();
  p.fileIcons = std::make_shared<UnsupportedFileIcons>();
  p.shortcuts = std::make_shared<UnsupportedShortcuts>();
  p.fileOps = std::make_shared<UnsupportedFileOperations>();
  p.autostart = std::make_shared<UnsupportedAutostart>();
  p.makeFolderWatcher = []() -> Result<std::unique_ptr<FolderWatcher>> {
    return notSupported("folder watching");
  };
  return p;
}

}  // namespace calventa::platform
