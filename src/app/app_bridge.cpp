// The controller's methods as the page calls them: arguments arrive as a
// JSON array and are checked before any method runs.
#include "app/app.h"
#include "common/strings.h"

namespace calventa::app {

using nlohmann::ordered_json;

namespace {

// Connects method names to App's member functions, so that a call can come in as a name with a
// JSON array and go out as JSON or an error. bindMethods fills methods_ with a closure for each
// name, and callMethod looks the name up there and runs the closure, so bindMethods has to come
// first. A closure that takes an argument checks it before calling App, through helpers such as
// stringArg, and returns argError's message when it does not fit. fromStatus and fromState turn
// the outcome into JSON. Messages count arguments from one: index 0 is reported as "argument 1".
Error argError(const std::string& method, size_t index, const char* expected) {
  return errorf("%s: argument %zu must be %s", method.c_str(), index + 1, expected);
}

Result<std::string> stringArg(const std::string& m, const ordered_json& args, size_t i) {
  // The order of the tests matters: args[i] may be read only once args is known to be an array
  // longer than i.
  if (!args.is_array() || args.size() <= i || !args[i].is_string()) return argError(m, i, "a string");
  return args[i].get<std::string>();
}

Result<int64_t> intArg(const std::string& m, const ordered_json& args, size_t i) {
  if (!args.is_array() || args.size() <= i) return argError(m, i, "an integer");
  const auto& v = args[i];
  if (v.is_number_integer()) return v.get<int64_t>();
  // JavaScript has one number type, so a whole number may arrive as a float. 120.0 is accepted as
  // 120, while 120.5 changes when cast to an integer and back and is refused.
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (d == static_cast<double>(static_cast<int64_t>(d))) return static_cast<int64_t>(d);
  }
  return argError(m, i, "an integer");
}

Result<bool> boolArg(const std::string& m, const ordered_json& args, size_t i) {
  if (!args.is_array() || args.size() <= i || !args[i].is_boolean()) return argError(m, i, "a boolean");
  return args[i].get<bool>();
}

Result<std::vector<std::string>> stringListArg(const std::string& m, const ordered_json& args,
                                               size_t i) {
  if (!args.is_array() || args.size() <= i) return argError(m, i, "a list of strings");
  const auto& v = args[i];
  std::vector<std::string> out;
  // Null counts as an empty list rather than an error, but a missing argument was already refused
  // above.
  if (v.is_null()) return out;
  if (!v.is_array()) return argError(m, i, "a list of strings");
  for (const auto& e : v) {
    // One entry of another type refuses the whole list; the strings gathered so far are dropped
    // with out.
    if (!e.is_string()) return argError(m, i, "a list of strings");
    out.push_back(e.get<std::string>());
  }
  return out;
}

// For methods with nothing to report: success becomes JSON null, and a failure passes its error
// on.
Result<ordered_json> fromStatus(const Status& st) {
  if (!st) return st.error();
  return ordered_json(nullptr);
}

// The state is converted only after the error test, because dereferencing a failed Result has no
// value to give.
Result<ordered_json> fromState(Result<UIState> r) {
  if (!r) return r.error();
  return ordered_json(*r);
}

}  // namespace

// The closures capture this as a plain pointer, so they are valid only while this App stays alive
// at the same address. Binding again assigns the same keys and so replaces the closures instead of
// adding more.
void App::bindMethods() {
  auto& m = methods_;
  m["GetState"] = [this](const ordered_json&) -> Result<ordered_json> { return ordered_json(GetState()); };
  m["GetSystemLocale"] = [this](const ordered_json&) -> Result<ordered_json> {
    return ordered_json(GetSystemLocale());
  };
  m["OpenExternalURL"] = [this](const ordered_json& a) -> Result<ordered_json> {
    auto url = stringArg("OpenExternalURL", a, 0);
    if (!url) return url.error();
    return fromStatus(OpenExternalURL(*url));
  };
  m["OpenDesktopItem"] = [this](const ordered_json& a) -> Result<ordered_json> {
    auto path = stringArg("OpenDesktopItem", a, 0);
    if (!path) return path.error();
    return fromStatus(OpenDesktopItem(*path));
  };
  m["DeleteDesktopItem"] = [this](const ordered_json& a) -> Result<ordered_json> {
    auto path = stringArg("DeleteDesktopItem", a, 0);
    if (!path) return path.error();
    return fromStatus(DeleteDesktopItem(*path));
  };
  m["String"] = [this](const ordered_json&) -> Result<ordered_json> { return ordered_json(String()); };
  // Wraps a member function without parameters or result: the pointer fn is captured by value,
  // arguments sent by the page are ignored, and the answer is null.
  auto noArgs = [this](void (App::*fn)()) {
    return [this, fn](const ordered_json&) -> Result<ordered_json> {
      (this->*fn)();
      return ordered_json(nullptr);
    };
  };
  m["QuitApp"] = noArgs(&App::QuitApp);
  m["ExpandOrb"] = noArgs(&App::ExpandOrb);
  m["CollapsePanel"] = noArgs(&App::CollapsePanel);
  m["HideWindow"] = noArgs(&App::HideWindow);
  m["ReturnToOrb"] = noArgs(&App::ReturnToOrb);
  m["StartWindowDrag"] = noArgs(&App::StartWindowDrag);
  m["SetDraggingOut"] = [this](const ordered_json& a) -> Result<ordered_json> {
    auto v = boolArg("SetDraggingOut", a, 0);
    if (!v) return v.error();
    SetDraggingOut(*v);
    return ordered_json(nullptr);
  };
  m["OpenSettingsWindow"] = [this](const ordered_json&) -> Result<ordered_json> {
    return fromStatus(OpenSettingsWindow());
  };
  // No return type is spelled out here because fromState already yields Result<ordered_json>. The
  // closures that return either an error or a JSON value need it written, since their return
  // statements differ in type.
  m["ToggleDesktopIcons"] = [this](const ordered_json&) { return fromState(ToggleDesktopIcons()); };
  m["SetUISizePercent"] = [this](const ordered_json& a) -> Result<ordered_json> {
    auto v = intArg("SetUISizePercent", a, 0);
    if (!v) return v.error();
    return fromState(SetUISizePercent(*v));
  };
  m["SetThemeMode"] = [this](const ordered_json& a) -> Result<ordered_json> {
    auto v = stringArg("SetThemeMode", a, 0);
    if (!v) return v.error();
    return fromState(SetThemeMode(*v));
  };
  m["SetGlobalHotkey"] = [this](const ordered_json& a) -> Result<ordered_json> {
    auto v = stringArg("SetGlobalHotkey", a, 0);
    if (!v) return v.error();
    return fromState(SetGlobalHotkey(*v));
  };
  m["ToggleAutoStart"] = [this](const ordered_json&) { return fromState(ToggleAutoStart()); };
  m["SetSidebarWeatherLocation"] = [this](const ordered_json& a) -> Result<ordered_json> {
    auto v = stringArg("SetSidebarWeatherLocation", a, 0);
    if (!v) return v.error();
    return fromState(SetSidebarWeatherLocation(*v));
  };
  m["SetSidebarNewsCategories"] = [this](const ordered_json& a) -> Result<ordered_json> {
    auto v = stringListArg("SetSidebarNewsCategories", a, 0);
    if (!v) return v.error();
    return fromState(SetSidebarNewsCategories(*v));
  };
  m["RefreshSidebar"] = [this](const ordered_json&) { return fromState(RefreshSidebar()); };
  m["LoadAppFolders"] = [this](const ordered_json&) { return LoadAppFolders(); };
  m["SaveAppFolders"] = [this](const ordered_json& a) -> Result<ordered_json> {
    // Checked by hand because the folders are objects, which none of the argument helpers accept.
    // a.empty() must be tested before a[0] is read.
    if (!a.is_array() || a.empty() || !(a[0].is_array() || a[0].is_null()))
      return argError("SaveAppFolders", 0, "a list of folders");
    // A null argument is saved as an empty list. The entries themselves are not looked at here, so
    // a wrong folder has to be refused by SaveAppFolders.
    return fromStatus(SaveAppFolders(a[0].is_null() ? ordered_json::array() : a[0]));
  };
  m["GetAppFoldersModifiedUnixMilli"] = [this](const ordered_json&) -> Result<ordered_json> {
    auto v = GetAppFoldersModifiedUnixMilli();
    if (!v) return v.error();
    return ordered_json(*v);
  };
}

bool App::hasMethod(const std::string& method) const { return methods_.count(method) > 0; }

std::vector<std::string> App::methodNames() const {
  std::vector<std::string> names;
  for (const auto& [name, fn] : methods_) names.push_back(name);
  return names;
}

// Names must match a key exactly, including letter case. An unknown name gives an error holding
// the quoted name and runs nothing.
Result<ordered_json> App::callMethod(const std::string& method, const ordered_json& args) {
  auto it = methods_.find(method);
  if (it == methods_.end()) return errorf("unknown method %s", quote(method).c_str());
  return it->second(args);
}

}  // namespace calventa::app
