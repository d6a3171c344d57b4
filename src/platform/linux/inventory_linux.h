// The Linux side of the desktop inventory: icons, desktop entries, opening
// and trashing, folder watching and the folders to scan.
#pragma once

#include <memory>

#include "common/environment.h"
#include "platform/desktop_folders.h"
#include "platform/linux/file_icons_linux.h"
#include "platform/file_operations.h"
#include "platform/folder_watcher.h"
#include "platform/shortcut_metadata.h"

namespace calventa::platform {

// .desktop entries through GKeyFile, .url through its [InternetShortcut] URL.
// Entries are shown or left out for env's $XDG_CURRENT_DESKTOP (the
// process's without one); localised keys and programs on PATH are GLib's
// lookups in the process's own environment.
std::shared_ptr<ShortcutReader> NewLinuxShortcutReader();
std::shared_ptr<ShortcutReader> NewLinuxShortcutReader(std::shared_ptr<const Environment> env);
// GDesktopAppInfo for .desktop entries, the default handler otherwise; g_file_trash.
std::shared_ptr<FileOperations> NewLinuxFileOperations();
// inotify on the direct entries of each folder.
Result<std::unique_ptr<FolderWatcher>> NewInotifyWatcher();
// The XDG desktop folder, $PUBLIC/Desktop, favourites, $XDG_DATA_HOME and
// $XDG_DATA_DIRS applications.
InventoryFolders ResolveLinuxInventoryFolders();

}  // namespace calventa::platform
