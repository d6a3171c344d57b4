// The controller's real dependencies on this platform.
#include <cstdio>

#include "app/app.h"
#include "app/sidebar_endpoints.h"
#include "platform/memory.h"
#include "platform/process_launch.h"
#include "platform/single_instance.h"

namespace calventa::app {

AppDeps DefaultAppDeps() {
  AppDeps deps;
  deps.platform = platform::MakeDefaultPlatform();
  deps.makeSidebar = [](const sidebar::ServiceConfig& given) {
    sidebar::ServiceConfig config = given;
    std::string warning = applySidebarTestBase(config, processEnvironment());
    if (!warning.empty()) std::fprintf(stderr, "calventa: %s\n", warning.c_str());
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
