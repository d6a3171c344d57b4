#include "app/ui_state.h"

namespace calventa::app {

void to_json(nlohmann::ordered_json& j, const UIState& s) {
  j = nlohmann::ordered_json::object();
  j["stage"] = s.Stage;
  j["appMode"] = toString(s.AppMode);
  j["viewMode"] = toString(s.ViewMode);
  j["panelPlacement"] = toString(s.PanelPlacement);
  j["windowVisible"] = s.WindowVisible;
  j["desktopIconsHidden"] = s.DesktopIconsHidden;
  if (!s.DesktopIconsNote.empty()) j["desktopIconsNote"] = s.DesktopIconsNote;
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
  if (s.GlobalHotkeyOwnWindowsOnly) j["globalHotkeyOwnWindowsOnly"] = true;
  j["themeMode"] = s.ThemeMode;
  j["desktop"] = s.Desktop;
  j["sidebar"] = s.Sidebar;
  j["sidebarSettings"] = s.SidebarSettings;
}

void applyStatusRule(UIState& s, bool settingsProfile, const std::string& baseKey) {
  s.StatusLine.clear();
  s.StatusKey.clear();
  s.StatusItemCount = 0;
  if (!s.Desktop.Error.empty()) {
    s.StatusLine = s.Desktop.Error;
  } else if (!s.Desktop.Ready) {
    s.StatusKey = baseKey;
  } else if (s.ViewMode == ViewMode::Panel) {
    s.StatusKey = "status.panelExpanded";
  } else if (s.ViewMode == ViewMode::Settings) {
    s.StatusKey = settingsProfile ? "status.settingsSynced" : "status.embeddedSettingsSynced";
    s.StatusItemCount = static_cast<int64_t>(s.Desktop.Items.size());
  } else {
    s.StatusKey = "status.orbStandby";
  }
}

UIState buildUIState(const StateParts& p) {
  const bool settingsProfile = p.appMode == AppMode::Settings;
  UIState s;
  s.AppMode = p.appMode;
  s.ViewMode = p.view.mode;
  s.PanelPlacement = p.view.placement;
  s.WindowVisible = p.view.visible;
  s.PopupWidth = p.view.width;
  s.PopupHeight = p.view.height;
  s.OrbLeft = p.view.orbLeft;
  s.OrbTop = p.view.orbTop;
  s.UISizePercent = p.settings.UISizePercent;
  s.GlobalHotkey = p.settings.GlobalHotkey;
  s.GlobalHotkeyOwnWindowsOnly = p.hotkeyOwnWindowsOnly;
  s.ThemeMode = p.settings.ThemeMode;
  s.SidebarSettings = p.settings.Sidebar;
  s.DesktopIconsHidden = p.desktopIconsHidden;
  s.DesktopIconsNote = p.desktopIconsNote;
  s.AutoStartEnabled = p.autoStartEnabled;
  s.Desktop = p.desktop;
  s.Sidebar = p.sidebar;
  std::string baseKey;
  if (settingsProfile) {
    baseKey = "status.settingsStandalone";
  } else if (!p.trayStarted) {
    baseKey = "status.trayStarting";
  } else {
    baseKey = p.trayConnected ? "status.shellReady" : "status.trayDisconnected";
  }
  applyStatusRule(s, settingsProfile, baseKey);
  s.Stage = settingsProfile ? "Calventa Settings" : "Desktop Orb Surface";
  s.WindowReady = p.pageReady;
  s.TrayConnected = p.trayConnected;
  s.Locale = p.locale;
  return s;
}

}  // namespace calventa::app
