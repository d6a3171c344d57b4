#include "app/app_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/strings.h"

namespace calventa::app {

int64_t clampUISizePercent(int64_t p) {
  if (p <= 0) return 100;
  if (p < 50) return 50;
  if (p > 180) return 180;
  return p;
}

Result<std::string> appConfigDir() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home || home[0] != '/')
      return Error("resolve config dir: neither $XDG_CONFIG_HOME nor $HOME is set");
    base = std::string(home) + "/.config";
  }
  std::string dir = base + "/Calventa";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return errorf("create config dir: %s", ec.message().c_str());
  ::chmod(dir.c_str(), 0755);
  return dir;
}

Result<std::string> appSettingsFilePath() {
  auto dir = appConfigDir();
  if (!dir) return dir.error();
  return *dir + "/settings.json";
}

Result<std::string> sidebarCacheFilePath() {
  auto dir = appConfigDir();
  if (!dir) return dir.error();
  return *dir + "/sidebar_cache.json";
}

AppSettings loadAppSettings() { return AppSettings{}; }

Status saveAppSettings(const AppSettings&) {
  return Error("save settings: not available yet");
}

}  // namespace calventa::app
