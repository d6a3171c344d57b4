// The two roles of the executable and the environment flags read at start.
#pragma once

#include <string>
#include <vector>

namespace calventa::app {

struct LaunchProfile {
  std::string mode;
  std::string title;
  std::string mutexName;
  std::string windowClass;
  bool showWindowOnStart = false;
  bool hideOnClose = false;
};

// args are the command-line arguments after the program name.
LaunchProfile launchProfileFor(const std::vector<std::string>& args);
LaunchProfile currentLaunchProfile(int argc, char** argv);

// True only for "1", "ON", "on", "YES", "yes", "TRUE", "true" (trimmed).
bool envFlag(const char* name);
bool showWindowOnStart();

// Default browser arguments, set when the variable is unset or blank (kept for parity).
inline constexpr const char* kBrowserArgumentsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr const char* kDefaultBrowserArguments =
    "--js-flags=\"--max-old-space-size=96\" --enable-low-end-device-mode "
    "--renderer-process-limit=1 --disable-features=Translate,MediaRouter,OptimizationHints "
    "--disable-extensions --no-pings --disable-logging";
void tuneRuntimeForLowMemory();

}  // namespace calventa::app
