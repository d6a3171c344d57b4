// LXDE's and LXQt's desktop: pcmanfm (or pcmanfm-qt) draws it in a window of
// the desktop type and turns it off and on when asked by a second call.
#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "common/strings.h"
#include "platform/linux/desktop_icons_backends.h"
#include "platform/linux/x_error_trap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

namespace calventa::platform {

namespace {

const char* programOf(bool qt) { return qt ? "pcmanfm-qt" : "pcmanfm"; }

bool isDesktopWindowOf(Display* d, Window w, const char* program) {
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return false;
  bool match = (hint.res_name && std::strcmp(hint.res_name, program) == 0) ||
               (hint.res_class && g_ascii_strcasecmp(hint.res_class, program) == 0);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  if (!match) return false;
  Atom typeProp = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  Atom desktop = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  Atom actual = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool isDesktop = false;
  if (XGetWindowProperty(d, w, typeProp, 0, 16, False, XA_ATOM, &actual, &format, &n, &after, &data) ==
          Success &&
      data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < n; i++) isDesktop = isDesktop || atoms[i] == desktop;
    XFree(data);
  }
  XWindowAttributes attrs{};
  return isDesktop && XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable;
}

// A viewable desktop window of the program, at the top level or one below it
// (under a reparenting window manager). Errors (windows going away) are ignored.
Result<bool> drawsDesktop(bool qt) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return Error("pcmanfm: cannot open the X display");
  bool found = false;
  {
    XErrorTrap trap(d);
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n && !found; i++) {
        found = isDesktopWindowOf(d, children[i], programOf(qt));
        Window r2 = 0, p2 = 0, *inner = nullptr;
        unsigned m = 0;
        if (!found && XQueryTree(d, children[i], &r2, &p2, &inner, &m)) {
          for (unsigned k = 0; k < m && !found; k++) found = isDesktopWindowOf(d, inner[k], programOf(qt));
          if (inner) XFree(inner);
        }
      }
      if (children) XFree(children);
    }
    trap.sync();
  }
  XCloseDisplay(d);
  return found;
}

// A process of this user running the program.
bool running(bool qt) {
  const char* program = programOf(qt);
  DIR* dir = opendir("/proc");
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    if (!g_ascii_isdigit(e->d_name[0])) continue;
    std::string base = std::string("/proc/") + e->d_name;
    struct stat st {};
    if (stat(base.c_str(), &st) != 0 || st.st_uid != getuid()) continue;
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == program) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Asks the running program to switch its desktop; waits for the window to follow.
Status switchDesktop(bool qt, bool on) {
  gchar* argv[] = {const_cast<gchar*>(programOf(qt)), const_cast<gchar*>(on ? "--desktop" : "--desktop-off"),
                   nullptr};
  GError* err = nullptr;
  // Detached: with no instance running, "--desktop" becomes the instance itself.
  if (!g_spawn_async(nullptr, argv, nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, &err)) {
    Error e = errorf("%s: %s", programOf(qt), err->message);
    g_error_free(err);
    return e;
  }
  for (int i = 0; i < 50; i++) {
    auto now = drawsDesktop(qt);
    if (!now) return now.error();
    if (*now == on) return Status::Ok();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return errorf("%s did not turn its desktop %s", programOf(qt), on ? "on" : "off");
}

class PcmanfmDesktopIcons final : public DesktopIcons {
 public:
  explicit PcmanfmDesktopIcons(bool qt) : qt_(qt) {}
  Result<bool> Visible() override {
    auto draws = drawsDesktop(qt_);
    if (!draws) return draws.error();
    if (*draws) return true;
    if (running(qt_)) return false;  // running with its desktop off
    return Error(kDesktopIconsNotFound);
  }
  Status SetVisible(bool visible) override {
    auto now = Visible();
    if (!now) return now.error();
    if (*now == visible) return Status::Ok();
    return switchDesktop(qt_, visible);
  }
  Result<std::string> CurrentSetting() override {
    auto v = Visible();
    if (!v) return v.error();
    return nlohmann::json{{"backend", "pcmanfm"}, {"program", programOf(qt_)}, {"desktop", *v}}.dump();
  }
  Status RestoreSetting(const std::string& setting) override {
    return RestoreDesktopIconSetting(nlohmann::json::parse(setting, nullptr, false));
  }

 private:
  bool qt_;
};

}  // namespace

std::unique_ptr<DesktopIcons> NewPcmanfmDesktopIcons(bool qt) {
  return std::make_unique<PcmanfmDesktopIcons>(qt);
}

Status RestorePcmanfmSetting(const nlohmann::json& j) {
  std::string program = j.value("program", "");
  if ((program != "pcmanfm" && program != "pcmanfm-qt") || !j.contains("desktop") ||
      !j["desktop"].is_boolean())
    return Error("pcmanfm: malformed setting");
  bool qt = program == "pcmanfm-qt";
  bool on = j["desktop"].get<bool>();
  auto draws = drawsDesktop(qt);
  if (!draws) return draws.error();
  if (*draws == on) return Status::Ok();
  // A desktop that is off because its program ended comes back with the session.
  if (on && !running(qt)) return Status::Ok();
  return switchDesktop(qt, on);
}

}  // namespace calventa::platform
