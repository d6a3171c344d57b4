// The Windows backend of each platform concern.
#include "platform/platform.h"

#include <mutex>

#include "common/debug_log.h"
#include "platform/windows/autostart_run_key.h"
#include "platform/windows/desktop_icons_windows.h"
#include "platform/windows/file_icons_windows.h"
#include "platform/windows/file_operations_windows.h"
#include "platform/windows/folder_watcher_windows.h"
#include "platform/windows/hotkey_windows.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/memory_windows.h"
#include "platform/windows/owner_marker_windows.h"
#include "platform/windows/process_launch_windows.h"
#include "platform/windows/shortcut_metadata_windows.h"
#include "platform/windows/single_instance_windows.h"
#include "platform/windows/tray_windows.h"
#include "platform/windows/webview2_shell.h"
#include "platform/windows/window_placement_windows.h"

namespace calventa::platform {

// Gathers the Windows implementations into one Platform; callers get them only through its
// interfaces. The DPI step has to stay first, ahead of the shell and the other parts made below.
Platform MakeDefaultPlatform() {
  // Before any window exists, once per process.
  static std::once_flag dpi;
  // A second thread calling at the same time waits here until the first is done. A note from the
  // call is only logged, and start-up goes on.
  std::call_once(dpi, [] {
    std::string note = EnableWindowsDpiAwareness();
    if (!note.empty()) debugPrintf("%s", note.c_str());
  });
  Platform p;
  p.shell = MakeWebView2Shell();
  // No pointer-motion source: the hover monitor reads the cursor itself.
  p.placement = MakeWindowsWindowPlacement();
  p.desktopIcons = MakeWindowsDesktopIcons();
  // A missing state folder does not show here: the marker is made all the same and reports it on
  // Load or Save.
  p.desktopIconsMarker = MakeWindowsStateFileMarker("desktop-icons.json");
  p.hotkey = MakeWindowsHotkey();
  p.tray = MakeWindowsTray();
  p.instances = NewWindowsInstanceChannel();
  p.processes = NewWindowsProcessLauncher();
  p.memory = NewWindowsMemoryTuning();
  p.clock = Clock::system();
  p.fileIcons = NewWindowsFileIcons();
  p.shortcuts = NewWindowsShortcutReader();
  p.fileOps = NewWindowsFileOperations();
  p.autostart = NewRunKeyAutostart();
  // The function itself is stored here and in inventoryFolders, not its result. Watchers are made
  // when asked for, and the folders are looked up at each call, so a desktop moved meanwhile is
  // found.
  p.makeFolderWatcher = NewWindowsFolderWatcher;
  p.inventoryFolders = windowsInventoryFolders;
  return p;
}

}  // namespace calventa::platform
