// The process entry: one executable, two profiles (the shell and, with the
// argument "settings", the settings window).
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/launch_profile.h"
#include "common/debug_log.h"

using namespace calventa;

namespace {

int fatal(const std::string& message) {
  std::fprintf(stderr, "%s %s\n", localTimestamp().c_str(), message.c_str());
  return 1;
}

platform::ShellLaunchOptions launchOptions(const app::LaunchProfile& profile) {
  platform::ShellLaunchOptions o;
  o.title = profile.title;
  o.windowClass = profile.windowClass;
  o.width = 860;
  o.height = 720;
  o.frameless = true;
  o.startHidden = true;
  o.hideOnClose = profile.hideOnClose;
  o.alwaysOnTop = false;
  o.background = platform::Rgba{246, 249, 252, 0};
  o.transparent = true;
  o.zoom = 1.0;
  o.logThreshold = platform::LogLevel::Error;
  o.reportParts = app::envFlag(processEnvironment(), "CALVENTA_DEBUG_PARTS");
  if (profile.mode == app::AppMode::Settings) {
    o.resizable = false;
    o.minWidth = o.maxWidth = 860;
    o.minHeight = o.maxHeight = 720;
  } else {
    o.resizable = true;
    o.minWidth = o.minHeight = 35;
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  openDebugLog(defaultDebugLogPath());
  app::AppDeps deps = app::DefaultAppDeps();
  const platform::Platform& os = deps.platform;
  // Before any thread of the platform's starts.
  if (os.memory) os.memory->tuneForLowMemory();
  if (!os.instances) return fatal("this build has no instance channel");

  app::LaunchProfile profile = app::currentLaunchProfile(argc, argv);
  auto acquired = os.instances->acquire(profile.instanceName);
  if (!acquired) return fatal(acquired.message());
  if (!acquired->acquired) {
    os.instances->activateExisting(profile.windowClass);
    return 0;
  }
  // A later start still reaches the running one above; only a first start
  // needs the window.
  if (!os.shell) return fatal("this build has no window shell: Calventa cannot show its window");
  std::unique_ptr<platform::SingleInstanceGuard> guard = std::move(acquired->guard);
  // Saves cut short by a kill leave their temporary files behind.
  if (size_t n = app::removeStaleTempFiles(app::configDirFor(processEnvironment())))
    debugPrintf("removed %zu stale temporary files from the configuration folder", n);

  app::AppOptions options{profile.mode, profile.showWindowOnStart,
                          app::envFlag(processEnvironment(), "CALVENTA_KEEP_DESKTOP_ICONS")};
  // The controller keeps its own copy of the services; the shell runner stays here.
  std::shared_ptr<platform::ShellRunner> shell = os.shell;
  auto controller = app::NewApp(app::kDefaultBaseMetrics, options, std::move(deps));

  Status listening = guard->Listen(profile.windowClass, [&controller](const std::string& message) {
    return controller->instanceMessage(message);
  });
  if (!listening) debugPrintf("instance channel unavailable: %s", listening.message().c_str());

  Status run = shell->run(launchOptions(profile), *controller);
  // The channel answers with the controller; stop it before the controller goes.
  Status released = guard->Release();
  controller.reset();
  if (!run) return fatal(run.message());
  if (!released)
    std::fprintf(stderr, "%s failed to release instance guard: %s\n", localTimestamp().c_str(),
                 released.message().c_str());
  return 0;
}
