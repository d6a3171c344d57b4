// The controller's real dependencies on this platform.
#include "app/app.h"

namespace calventa::app {

AppDeps DefaultAppDeps() {
  AppDeps deps;
  deps.platform = platform::MakeDefaultPlatform();
  // The controller points config at the environment's test server.
  deps.makeSidebar = [](const sidebar::ServiceConfig& config) {
    return std::make_unique<sidebar::Service>(config);
  };
  return deps;
}

}  // namespace calventa::app
