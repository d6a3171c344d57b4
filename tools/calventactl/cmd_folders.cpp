// calventactl folders: the application folders as the page loads them.
#include "app/app_folders.h"
#include "commands.h"

namespace {

int runFolders(const std::vector<std::string>& args) {
  if (!args.empty()) return calventactl::fail("folders takes no arguments");
  using namespace calventa;
  auto path = app::appFoldersFilePath(processEnvironment());
  if (!path) return calventactl::fail(path.message());
  auto folders = app::loadAppFoldersFile(*path);
  if (!folders) return calventactl::fail(folders.message());
  calventactl::printLine(app::encodeAppFolders(*folders));
  return 0;
}

calventactl::CommandRegistration reg("folders", "folders", runFolders);

}  // namespace
