#include "app/ui_state.h"

namespace calventa::app {

void to_json(nlohmann::ordered_json& j, const UIState& s) {
  j = nlohmann::ordered_json::object();
  j["stage"] = s.Stage;
  j["appMode"] = s.AppMode;
  j["viewMode"] = s.ViewMode;
  j["panelPlacement"] = s.PanelPlacement;
  j["windowVisible"] = s.WindowVisible;
  j["desktopIconsHidden"] = s.DesktopIconsHidden;
  j["autoStartEnabled"] = s.AutoStartEnabled;
  j["trayConnected"] = s.TrayConnected;
  j["windowReady"] = s.WindowReady;
  j["statusLine"] = s.StatusLine;
  if (!s.StatusKey.empty()) j["statusKey"] = s.StatusKey;
  if (s.StatusItemCount != 0) j["statusItemCount"] = s.StatusItemCount;
  j["locale"] = s.Locale;
  j["popupWidth"] = s.PopupWidth;
  j["popupHeight"] = s.PopupHeight;
  j["orbLeft"] = s.OrbLeft;
  j["orbTop"] = s.OrbTop;
  j["uiSizePercent"] = s.UISizePercent;
  j["globalHotkey"] = s.GlobalHotkey;
  j["themeMode"] = s.ThemeMode;
  j["desktop"] = s.Desktop;
  j["sidebar"] = s.Sidebar;
  j["sidebarSettings"] = s.SidebarSettings;
}

}  // namespace calventa::app
