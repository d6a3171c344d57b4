// The Windows backend of each platform concern.
#include "platform/platform.h"
#include "platform/windows/autostart_run_key.h"
#include "platform/windows/file_icons_windows.h"
#include "platform/windows/file_operations_windows.h"
#include "platform/windows/folder_watcher_windows.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/memory_windows.h"
#include "platform/windows/process_launch_windows.h"
#include "platform/windows/shortcut_metadata_windows.h"
#include "platform/windows/single_instance_windows.h"

namespace calventa::platform {

Platform MakeDefaultPlatform() {
  Platform p;
  // shell, placement, pointerMotion, desktopIcons (and its marker), hotkey
  // and tray: the window-side services, not part of this backend yet.
  p.instances = NewWindowsInstanceChannel();
  p.processes = NewWindowsProcessLauncher();
  p.memory = NewWindowsMemoryTuning();
  p.clock = Clock::system();
  p.fileIcons = NewWindowsFileIcons();
  p.shortcuts = NewWindowsShortcutReader();
  p.fileOps = NewWindowsFileOperations();
  p.autostart = NewRunKeyAutostart();
  p.makeFolderWatcher = NewWindowsFolderWatcher;
  p.inventoryFolders = windowsInventoryFolders;
  return p;
}

}  // namespace calventa::platform
