// The controller's real dependencies on this platform.
#include "app/app.h"
#include "platform/memory.h"
#include "platform/process_launch.h"
#include "platform/single_instance.h"

namespace calventa::app {

AppDeps DefaultAppDeps() {
  AppDeps deps;
  deps.platform = platform::MakeDefaultPlatform();
  // The controller points config at the environment's test server.
  deps.makeSidebar = [](const sidebar::ServiceConfig& config) {
    return std::make_unique<sidebar::Service>(config);
  };
  deps.executablePath = [] { return platform::ExecutablePath(); };
  deps.startProcess = [](const std::vector<std::string>& argv, const std::string& dir) {
    return platform::StartDetached(argv, dir);
  };
  deps.closeExistingWindow = [](const std::string& windowClass) {
    return platform::CloseExistingWindow(windowClass);
  };
  deps.returnFreeMemory = [] { platform::ReturnFreeMemory(); };
  return deps;
}

}  // namespace calventa::app
