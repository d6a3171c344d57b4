// Bound methods whose behaviour has not landed yet. Each answers a clear
// error, never a silent success; the definitions move out as they land.
#include "app/app.h"

namespace calventa::app {

namespace {
Error notYet(const char* what) { return Error(std::string(what) + ": not available yet"); }
}  // namespace

Result<UIState> App::SetUISizePercent(int64_t) { return notYet("set interface size"); }
Result<UIState> App::SetThemeMode(const std::string&) { return notYet("set theme mode"); }
Result<UIState> App::SetGlobalHotkey(const std::string&) { return notYet("set global hotkey"); }
Result<UIState> App::ToggleAutoStart() { return notYet("toggle autostart"); }
Result<UIState> App::SetSidebarWeatherLocation(const std::string&) {
  return notYet("set weather location");
}
Result<UIState> App::SetSidebarNewsCategories(const std::vector<std::string>&) {
  return notYet("set news categories");
}
Result<UIState> App::RefreshSidebar() {
  std::shared_ptr<sidebar::Service> service;
  {
    std::shared_lock lock(stateMu_);
    service = sidebarService_;
  }
  if (service) service->RefreshNow();
  return currentState();
}
Result<nlohmann::ordered_json> App::LoadAppFolders() { return notYet("load app folders"); }
Status App::SaveAppFolders(const nlohmann::ordered_json&) { return notYet("save app folders"); }
Result<int64_t> App::GetAppFoldersModifiedUnixMilli() { return notYet("app folders modified time"); }
bool App::autoStartFlag() {
  std::shared_lock lock(autoStartMu_);
  return autoStartCached_;
}
void App::startSettingsWatcher() {}
Status App::applyHotkeyBinding(const std::string&) { return notYet("global hotkey"); }

}  // namespace calventa::app
