// The folders the inventory reads on Windows, from the shell's known
// folders: a desktop moved elsewhere (a synced or redirected profile) is
// found where it really is.
#pragma once

#include "platform/desktop_folders.h"

namespace calventa::platform {

// Paths in the inventory's "/" form ("C:/Users/u/Desktop"); a folder the
// shell cannot name is left empty, never made relative.
InventoryFolders windowsInventoryFolders();

}  // namespace calventa::platform
