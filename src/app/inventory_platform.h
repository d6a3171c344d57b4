// The inventory's share of the platform bundle: the services it uses and the
// folders the backend names.
#pragma once

#include <memory>

#include "desktop/service.h"
#include "platform/platform.h"

namespace calventa::app {

inline desktop::InventoryServices inventoryServices(const platform::Platform& p) {
  return desktop::InventoryServices{p.clock, p.fileIcons, p.shortcuts, p.fileOps, p.makeFolderWatcher};
}

inline std::unique_ptr<desktop::Service> newInventory(const platform::Platform& p) {
  desktop::Folders folders;
  if (p.inventoryFolders) folders = p.inventoryFolders();
  return desktop::NewService(inventoryServices(p), std::move(folders));
}

}  // namespace calventa::app
