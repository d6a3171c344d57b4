// The Linux backend of each platform concern.
#include "platform/platform.h"
#include "platform/unsupported.h"
#include "platform/linux/autostart_linux.h"
#include "platform/linux/desktop_icons_linux.h"
#include "platform/linux/hotkey_portal_linux.h"
#include "platform/linux/inventory_linux.h"
#include "platform/linux/memory_linux.h"
#include "platform/linux/owner_marker_linux.h"
#include "platform/linux/pointer_motion_x11.h"
#include "platform/linux/process_launch_linux.h"
#include "platform/linux/single_instance_linux.h"
#include "platform/linux/tray_linux.h"
#include "platform/linux/window_placement_linux.h"
#include "platform/linux/window_shell_linux.h"

namespace calventa::platform {

Platform MakeDefaultPlatform() {
  // The process's environment lives as long as the process.
  std::shared_ptr<const Environment> env(&processEnvironment(), [](const Environment*) {});
  Platform p;
  p.shell = NewGtkShellRunner();
  p.instances = NewLinuxInstanceChannel(env);
  p.processes = NewLinuxProcessLauncher();
  p.memory = NewGlibcMemoryTuning();
  p.clock = Clock::system();
  p.placement = NewX11WindowPlacement();
  p.pointerMotion = NewX11PointerMotion();
  p.desktopIcons = NewLinuxDesktopIcons();
  p.desktopIconsMarker = NewStateFileMarker("desktop-icons.json");
  p.hotkey = NewLinuxGlobalHotkey(*env);
  p.tray = NewLinuxTray();
  p.fileIcons = NewLinuxFileIcons();
  p.shortcuts = NewLinuxShortcutReader();
  p.fileOps = NewLinuxFileOperations();
  p.autostart = NewXdgAutostart(env);
  p.makeFolderWatcher = NewInotifyWatcher;
  p.inventoryFolders = ResolveLinuxInventoryFolders;
  return p;
}

}  // namespace calventa::platform
