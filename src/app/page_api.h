// The methods bound to the page, as the controller's parts carry them out,
// and the table that exposes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/method_table.h"
#include "app/controller_ops.h"
#include "app/recent_opens.h"
#include "app/settings_store.h"
#include "app/ui_state.h"
#include "common/result.h"
#include "platform/file_operations.h"

namespace calventa {
namespace desktop { class Service; }
namespace sidebar { class Service; }
}  // namespace calventa

namespace calventa::app {

using host::Arg;
using host::Args;
using host::ArgType;
using host::MethodTable;

class AutoStartControl;
class DesktopIconsControl;
class SettingsController;
class ShellEvents;
class WindowModes;

// The parts the page's methods reach; every pointer outlives the PageApi.
struct PageParts {
  AppMode appMode = AppMode::Shell;
  WindowModes* modes = nullptr;
  SettingsController* settings = nullptr;
  AutoStartControl* autoStart = nullptr;
  DesktopIconsControl* desktopIcons = nullptr;
  ShellEvents* events = nullptr;
  desktop::Service* desktop = nullptr;  // may be null
  ControllerOps* controller = nullptr;
  std::shared_ptr<FolderStore> folders;
  std::shared_ptr<platform::FileOperations> fileOps;
  std::string locale;
  std::shared_ptr<RecentOpens> recentOpens;  // may be null
};

class PageApi {
 public:
  explicit PageApi(PageParts parts) : p_(std::move(parts)) {}

  std::string GetSystemLocale();
  Status OpenExternalURL(const std::string& url);
  Status OpenDesktopItem(const std::string& path);
  Status DeleteDesktopItem(const std::string& path);
  Status ShowDesktopItemInFolder(const std::string& path);
  std::string String();
  Status OpenSettingsWindow();

  Result<UIState> ToggleDesktopIcons();
  Result<UIState> SetUISizePercent(int64_t percent);
  Result<UIState> SetThemeMode(const std::string& mode);
  Result<UIState> SetGlobalHotkey(const std::string& binding);
  Result<UIState> ToggleAutoStart();
  Result<UIState> SetSidebarWeatherLocation(const std::string& query);
  Result<UIState> SetSidebarNewsCategories(const std::vector<std::string>& categories);
  Result<UIState> RefreshSidebar();
  Result<nlohmann::ordered_json> LoadAppFolders();
  Status SaveAppFolders(const nlohmann::ordered_json& folders);
  Result<int64_t> GetAppFoldersModifiedUnixMilli();
  nlohmann::ordered_json LoadRecentOpens();
  // opens: [{key, count, last}], merged into the record.
  Status RecordRecentOpens(const nlohmann::ordered_json& opens);

  // Every method above, and the window's, by the names the page uses.
  MethodTable table();

 private:
  Result<UIState> stateAfter(const Status& st);
  PageParts p_;
};

}  // namespace calventa::app
