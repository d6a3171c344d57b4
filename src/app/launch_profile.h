// The two roles of the executable and the environment flags read at start.
#pragma once

#include <string>
#include <vector>

#include "app/view_types.h"
#include "common/environment.h"

namespace calventa::app {

struct LaunchProfile {
  AppMode mode = AppMode::Shell;
  std::string title;
  // Names the process's single-instance lock; each platform places it in
  // its own namespace.
  std::string instanceName;
  std::string windowClass;
  bool showWindowOnStart = false;
  bool hideOnClose = false;
};

// args are the command-line arguments after the program name.
LaunchProfile launchProfileFor(const std::vector<std::string>& args,
                               const Environment& env = processEnvironment());
LaunchProfile currentLaunchProfile(int argc, char** argv);

// True only for "1", "ON", "on", "YES", "yes", "TRUE", "true" (trimmed).
bool envFlag(const Environment& env, const char* name);
bool showWindowOnStart(const Environment& env);

}  // namespace calventa::app
