#include "app/page_api.h"

#include "app/autostart_control.h"
#include "app/desktop_icons_control.h"
#include "app/settings_controller.h"
#include "app/shell_events.h"
#include "app/window_modes.h"
#include "common/strings.h"

#include <chrono>
#include "desktop/service.h"
#include "locale/locale.h"
#include "sidebar/service.h"

namespace calventa::app {

using nlohmann::ordered_json;

namespace {

// Strict enough that the text can only be an http(s) address with a host:
// no white space or control characters anywhere.
bool plausibleWebURL(const std::string& url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  std::string lower = toLowerAscii(url);
  size_t start = startsWith(lower, "https://") ? 8 : 7;
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  std::string host = authority;
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string::npos || close == 1) return false;
    host = host.substr(1, close - 1);
  } else if (auto colon = host.rfind(':'); colon != std::string::npos) {
    std::string port = host.substr(colon + 1);
    for (char c : port)
      if (c < '0' || c > '9') return false;
    host = host.substr(0, colon);
  }
  return !host.empty() && host.find_first_of("\\\"<>^`{|}") == std::string::npos;
}

Result<ordered_json> reply(const Status& st) {
  if (!st) return st.error();
  return ordered_json(nullptr);
}

// A change answers only whether it was made: its state reaches the page as
// a pushed state, in order with every other push.
Result<ordered_json> reply(const Result<UIState>& r) {
  if (!r) return r.error();
  return ordered_json(nullptr);
}

const std::string& str(const Arg& a) { return std::get<std::string>(a); }

}  // namespace

Result<UIState> PageApi::stateAfter(const Status& st) {
  if (!st) return st.error();
  return p_.controller->GetState();
}

std::string PageApi::GetSystemLocale() {
  // The controller hands the locale it detected; without one, the default.
  if (!p_.locale.empty()) return p_.locale;
  return locale::Normalize("");
}

Status PageApi::OpenExternalURL(const std::string& url) {
  std::string trimmed = trimSpace(url);
  if (trimmed.empty()) return Error("open external url: empty url");
  std::string lower = toLowerAscii(trimmed);
  if ((!startsWith(lower, "http://") && !startsWith(lower, "https://")) || !plausibleWebURL(trimmed))
    return errorf("open external url: unsupported url %s", quote(trimmed).c_str());
  if (!p_.fileOps) return Error("open path failed: no file operations");
  return p_.fileOps->OpenPath(trimmed);
}

Status PageApi::OpenDesktopItem(const std::string& path) {
  if (!p_.desktop) return Error("desktop service is unavailable");
  // Only items the inventory listed may be opened: the page is not trusted to name paths.
  if (!p_.desktop->HasItem(path))
    return errorf("open desktop item: %s is not an item of the desktop inventory",
                  quote(path).c_str());
  Status st = p_.desktop->Open(path);
  if (!st) return st;
  if (p_.appMode != AppMode::Settings) p_.modes->showOrbWindow();
  return Status::Ok();
}

Status PageApi::ShowDesktopItemInFolder(const std::string& path) {
  if (!p_.desktop) return Error("desktop service is unavailable");
  Status st = p_.desktop->ShowInFolder(path);
  if (!st) return st;
  if (p_.appMode != AppMode::Settings) p_.modes->showOrbWindow();
  return Status::Ok();
}

Status PageApi::DeleteDesktopItem(const std::string& path) {
  if (!p_.desktop) return Error("desktop service is unavailable");
  if (!p_.desktop->HasItem(path))
    return errorf("delete desktop item: %s is not an item of the desktop inventory",
                  quote(path).c_str());
  Status st = p_.desktop->Delete(path);
  if (!st) return st;
  p_.controller->emitState();
  return Status::Ok();
}

std::string PageApi::String() {
  UIState s = p_.controller->GetState();
  return strprintf("Calventa(%s, hidden=%s, tray=%s)", s.Stage.c_str(),
                   boolText(s.DesktopIconsHidden), boolText(s.TrayConnected));
}

Status PageApi::OpenSettingsWindow() {
  if (p_.appMode == AppMode::Settings) return Status::Ok();
  return p_.events->launchSettingsWindow();
}

Result<UIState> PageApi::ToggleDesktopIcons() {
  Status st = p_.desktopIcons->toggle();
  if (!st) return st.error();
  UIState state = p_.controller->GetState();
  p_.controller->emitState();
  return state;
}

Result<UIState> PageApi::SetUISizePercent(int64_t percent) {
  return stateAfter(p_.settings->SetUISizePercent(percent));
}

Result<UIState> PageApi::SetThemeMode(const std::string& mode) {
  return stateAfter(p_.settings->SetThemeMode(mode));
}

Result<UIState> PageApi::SetGlobalHotkey(const std::string& binding) {
  return stateAfter(p_.settings->SetGlobalHotkey(binding));
}

Result<UIState> PageApi::ToggleAutoStart() {
  Status st = p_.autoStart->toggle();
  if (!st) return st.error();
  UIState state = p_.controller->GetState();
  p_.controller->emitState();
  return state;
}

Result<UIState> PageApi::SetSidebarWeatherLocation(const std::string& query) {
  return stateAfter(p_.settings->SetSidebarWeatherLocation(query));
}

Result<UIState> PageApi::SetSidebarNewsCategories(const std::vector<std::string>& categories) {
  return stateAfter(p_.settings->SetSidebarNewsCategories(categories));
}

Result<UIState> PageApi::RefreshSidebar() {
  if (auto service = p_.controller->sidebar()) service->RefreshNow();
  p_.controller->emitState();
  return p_.controller->GetState();
}

Result<ordered_json> PageApi::LoadAppFolders() {
  auto folders = p_.folders->load();
  if (!folders) return folders.error();
  ordered_json list = ordered_json::array();
  for (const auto& f : *folders) list.push_back(f);
  return list;
}

Status PageApi::SaveAppFolders(const ordered_json& folders) {
  auto decoded = decodeAppFolders(folders);
  if (!decoded) return decoded.error().wrap("decode app folders");
  return p_.folders->save(*decoded);
}

Result<int64_t> PageApi::GetAppFoldersModifiedUnixMilli() { return p_.folders->modifiedUnixMilli(); }

ordered_json PageApi::LoadRecentOpens() {
  if (!p_.recentOpens) return ordered_json::array();
  return encodeRecentOpens(p_.recentOpens->list());
}

Status PageApi::RecordRecentOpens(const ordered_json& opens) {
  if (!p_.recentOpens) return Error("record recent opens: no record");
  if (!opens.is_array()) return Error("record recent opens: not a list");
  if (opens.size() > RecentOpens::kMaxEntries)
    return errorf("record recent opens: %zu entries, at most %zu", opens.size(), RecentOpens::kMaxEntries);
  auto decoded = decodeRecentOpens(opens);
  if (decoded.size() != opens.size()) return Error("record recent opens: an entry without a usable key");
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  return p_.recentOpens->record(decoded, now);
}

MethodTable PageApi::table() {
  using T = ArgType;
  WindowModes* modes = p_.modes;
  auto done = [](auto fn) {
    return [fn](const Args&) -> Result<ordered_json> {
      fn();
      return ordered_json(nullptr);
    };
  };
  return MethodTable({
      {"GetState", {}, [this](const Args&) -> Result<ordered_json> { return p_.controller->sequencedState(); }},
      {"GetSystemLocale", {}, [this](const Args&) -> Result<ordered_json> { return ordered_json(GetSystemLocale()); }},
      {"OpenExternalURL", {T::String}, [this](const Args& a) { return reply(OpenExternalURL(str(a[0]))); }},
      {"OpenDesktopItem", {T::String}, [this](const Args& a) { return reply(OpenDesktopItem(str(a[0]))); }},
      {"DeleteDesktopItem", {T::String}, [this](const Args& a) { return reply(DeleteDesktopItem(str(a[0]))); }},
      {"ShowDesktopItemInFolder", {T::String}, [this](const Args& a) {
         return reply(ShowDesktopItemInFolder(str(a[0])));
       }},
      {"String", {}, [this](const Args&) -> Result<ordered_json> { return ordered_json(String()); }},
      {"QuitApp", {}, done([this] { p_.controller->QuitApp(); })},
      {"ExpandOrb", {}, done([modes] { modes->ExpandOrb(); })},
      {"CollapsePanel", {}, done([modes] { modes->CollapsePanel(); })},
      {"HideWindow", {}, done([modes] { modes->HideWindow(); })},
      {"ReturnToOrb", {}, done([modes] { modes->ReturnToOrb(); })},
      {"StartWindowDrag", {}, done([modes] { modes->StartWindowDrag(); })},
      {"SetDraggingOut", {T::Boolean}, [modes](const Args& a) -> Result<ordered_json> {
         modes->setDraggingOut(std::get<bool>(a[0]));
         return ordered_json(nullptr);
       }},
      {"OpenSettingsWindow", {}, [this](const Args&) { return reply(OpenSettingsWindow()); }},
      {"ToggleDesktopIcons", {}, [this](const Args&) { return reply(ToggleDesktopIcons()); }},
      {"SetUISizePercent", {T::Integer}, [this](const Args& a) { return reply(SetUISizePercent(std::get<int64_t>(a[0]))); }},
      {"SetThemeMode", {T::String}, [this](const Args& a) { return reply(SetThemeMode(str(a[0]))); }},
      {"SetGlobalHotkey", {T::String}, [this](const Args& a) { return reply(SetGlobalHotkey(str(a[0]))); }},
      {"ToggleAutoStart", {}, [this](const Args&) { return reply(ToggleAutoStart()); }},
      {"SetSidebarWeatherLocation", {T::String}, [this](const Args& a) { return reply(SetSidebarWeatherLocation(str(a[0]))); }},
      {"SetSidebarNewsCategories", {T::StringList}, [this](const Args& a) {
         return reply(SetSidebarNewsCategories(std::get<std::vector<std::string>>(a[0])));
       }},
      {"RefreshSidebar", {}, [this](const Args&) { return reply(RefreshSidebar()); }},
      {"LoadAppFolders", {}, [this](const Args&) { return LoadAppFolders(); }},
      {"SaveAppFolders", {T::FolderList}, [this](const Args& a) {
         return reply(SaveAppFolders(std::get<ordered_json>(a[0])));
       }},
      {"LoadRecentOpens", {}, [this](const Args&) -> Result<ordered_json> { return LoadRecentOpens(); }},
      {"RecordRecentOpens", {T::ObjectList}, [this](const Args& a) {
         return reply(RecordRecentOpens(std::get<ordered_json>(a[0])));
       }},
      {"GetAppFoldersModifiedUnixMilli", {}, [this](const Args&) -> Result<ordered_json> {
         auto v = GetAppFoldersModifiedUnixMilli();
         if (!v) return v.error();
         return ordered_json(*v);
       }},
  });
}

}  // namespace calventa::app
