// The platform concerns the application needs, injected as one bundle so
// tests can hand in fakes.
//
// What a backend supplies (src/platform/<name>/, chosen by CMake's
// CALVENTA_PLATFORM branch, which also finds its toolkit and embeds the
// page and src/host/bridge.js):
//   - MakeDefaultPlatform(): every member of Platform below. It is the only
//     backend function the application calls; the rest are objects.
//     `shell` runs a window and a web view that only move texts for
//     host::PageHost (src/host/page_host.h).
//   - the operating-system primitives the core links against:
//     common/user_folders.h, common/file_times.h, common/thread_name.h and
//     desktop/fs_info.h (src/platform/posix on POSIX systems).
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
#include "platform/memory.h"
#include "platform/owner_marker.h"
#include "platform/pointer_motion.h"
#include "platform/process_launch.h"
#include "platform/shell_runner.h"
#include "platform/shortcut_metadata.h"
#include "platform/single_instance.h"
#include "platform/tray.h"
#include "platform/window_placement.h"

namespace calventa::platform {

// What each member must do is said in its header. A member left null is a
// concern the build does without: every user checks for it and carries on
// (no tray, no hotkey, ...); only `shell` and `instances` are needed to run.
struct Platform {
  // A window and a web view that only move texts; runs until the end.
  std::shared_ptr<ShellRunner> shell;
  // One process per profile, and messages to the running one.
  std::shared_ptr<InstanceChannel> instances;
  // The program's own path; detached processes (the settings window).
  std::shared_ptr<ProcessLauncher> processes;
  // Allocator tuning at start-up, and freed memory handed back after bursts.
  std::shared_ptr<MemoryTuning> memory;
  std::shared_ptr<Clock> clock;  // null: the system's
  // The shell's own window in screen pixels: bounds, regions, work areas.
  std::shared_ptr<WindowPlacement> placement;
  // Wakes the hover monitor; null or failing to start: the monitor polls.
  std::shared_ptr<PointerMotion> pointerMotion;
  // The desktop manager's icons, hidden while the shell runs.
  std::shared_ptr<DesktopIcons> desktopIcons;
  // Where a hiding process keeps the setting to put back after a crash.
  std::shared_ptr<OwnerMarker> desktopIconsMarker;
  std::shared_ptr<GlobalHotkeyBackend> hotkey;
  std::shared_ptr<TrayIcon> tray;
  // The inventory's icons, shortcut files and file actions.
  std::shared_ptr<FileIcons> fileIcons;
  std::shared_ptr<ShortcutReader> shortcuts;
  std::shared_ptr<FileOperations> fileOps;
  // Start at log-in.
  std::shared_ptr<Autostart> autostart;
  // A new watcher per inventory start and per settings watch.
  std::function<Result<std::unique_ptr<FolderWatcher>>()> makeFolderWatcher;
  // The folders the desktop inventory scans; unset means none.
  std::function<InventoryFolders()> inventoryFolders;
};

// The backend of this build (Linux: GTK, WebKitGTK, X11, GIO).
Platform MakeDefaultPlatform();

}  // namespace calventa::platform
