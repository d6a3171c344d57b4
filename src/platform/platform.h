// The platform concerns a controller needs, injected as one bundle so tests
// can hand in fakes.
//
// What a backend supplies (src/platform/<name>/, chosen by CMake's
// CALVENTA_PLATFORM branch, which also finds its toolkit and embeds the
// page and src/host/bridge.js):
//   - MakeDefaultPlatform(): every member of Platform below;
//   - RunWindowShell() (shell_runner.h): a window and a web view that only
//     move texts for host::PageHost (src/host/page_host.h);
//   - process_launch.h: ExecutablePath, StartDetached;
//   - single_instance.h: AcquireSingleInstance, SendInstanceMessage,
//     ActivateExistingWindow, CloseExistingWindow;
//   - memory.h: ReturnFreeMemory, TuneRuntimeForLowMemory;
//   - autostart.h: MakeAutostart.
#pragma once

#include <functional>
#include <memory>

#include "common/clock.h"
#include "platform/autostart.h"
#include "platform/desktop_icons.h"
#include "platform/desktop_folders.h"
#include "platform/file_icons.h"
#include "platform/file_operations.h"
#include "platform/folder_watcher.h"
#include "platform/global_hotkey.h"
#include "platform/owner_marker.h"
#include "platform/pointer_motion.h"
#include "platform/shortcut_metadata.h"
#include "platform/tray.h"
#include "platform/window_placement.h"

namespace calventa::platform {

struct Platform {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<WindowPlacement> placement;
  // Wakes the hover monitor; null or failing to start: the monitor polls.
  std::shared_ptr<PointerMotion> pointerMotion;
  std::shared_ptr<DesktopIcons> desktopIcons;
  // Where a hiding process keeps the setting to put back after a crash.
  std::shared_ptr<OwnerMarker> desktopIconsMarker;
  std::shared_ptr<GlobalHotkeyBackend> hotkey;
  std::shared_ptr<TrayIcon> tray;
  std::shared_ptr<FileIcons> fileIcons;
  std::shared_ptr<ShortcutReader> shortcuts;
  std::shared_ptr<FileOperations> fileOps;
  std::shared_ptr<Autostart> autostart;
  // A new watcher per inventory start.
  std::function<Result<std::unique_ptr<FolderWatcher>>()> makeFolderWatcher;
  // The folders the desktop inventory scans; unset means none.
  std::function<InventoryFolders()> inventoryFolders;
};

// The backend of this build (Linux: GTK, WebKitGTK, X11, GIO).
Platform MakeDefaultPlatform();

}  // namespace calventa::platform
