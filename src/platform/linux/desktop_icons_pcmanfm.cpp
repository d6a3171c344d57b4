// LXDE's and LXQt's desktop: pcmanfm (or pcmanfm-qt) draws it in a window of
// the desktop type and turns it off and on when asked by a second call.
#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// The command line of a process of this user running the program; nothing
// when none runs.
std::optional<std::vector<std::string>> runningCommandLine(bool qt) {
  const char* program = programOf(qt);
  DIR* dir = opendir("/proc");
  if (!dir) return std::nullopt;
  std::optional<std::vector<std::string>> found;
  while (dirent* e = readdir(dir)) {
    if (!g_ascii_isdigit(e->d_name[0])) continue;
    std::string base = std::string("/proc/") + e->d_name;
    struct stat st {};
    if (stat(base.c_str(), &st) != 0 || st.st_uid != getuid()) continue;
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name != program) continue;
    std::ifstream cmdline(base + "/cmdline", std::ios::binary);
    std::vector<std::string> argv;
    for (std::string arg; std::getline(cmdline, arg, '\0');) argv.push_back(arg);
    found = std::move(argv);
    // The desktop's own process wins over a file-manager window's.
    bool desktop = false;
    for (const auto& a : *found) desktop = desktop || a == "--desktop";
    if (desktop) break;
  }
  closedir(dir);
  return found;
}

bool running(bool qt) { return runningCommandLine(qt).has_value(); }

bool plainProfile(const std::string& p) {
  if (p.empty() || p.size() > 64 || p[0] == '-' || p[0] == '.') return false;
  for (char c : p)
    if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

std::string profileOf(const std::vector<std::string>& argv) {
  for (size_t i = 1; i < argv.size(); i++) {
    const std::string& a = argv[i];
    std::string value;
    if ((a == "--profile" || a == "-p") && i + 1 < argv.size()) value = argv[i + 1];
    else if (a.rfind("--profile=", 0) == 0) value = a.substr(10);
    else if (a.rfind("-p", 0) == 0 && a.size() > 2 && a[2] != '-') value = a.substr(2);
    else continue;
    return plainProfile(value) ? value : std::string();
  }
  return "";
}

// Runs the program detached from this process (its own session, reparented
// to init), as the desktop session would have started it.
Status spawnDetached(bool qt, const char* option, const std::string& profile) {
  std::vector<gchar*> argv{const_cast<gchar*>(programOf(qt)), const_cast<gchar*>(option)};
  std::string profileArg = "--profile=" + profile;
  if (!profile.empty()) argv.push_back(profileArg.data());
  argv.push_back(nullptr);
  GError* err = nullptr;
  // With no instance running, "--desktop" becomes the instance itself.
  if (!g_spawn_async(nullptr, argv.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                     [](gpointer) { setsid(); }, nullptr, nullptr, &err)) {
    Error e = errorf("%s: %s", programOf(qt), err->message);
    g_error_free(err);
    return e;
  }
  return Status::Ok();
}

// Asks the program to switch its desktop (starting it when none runs); waits
// for the window to follow.
Status switchDesktop(bool qt, bool on, const std::string& profile) {
  if (Status st = spawnDetached(qt, on ? "--desktop" : "--desktop-off", profile); !st) return st;
  for (int i = 0; i < 50; i++) {
    auto now = drawsDesktop(qt);
    if (!now) return now.error();
    if (*now == on) return Status::Ok();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return errorf("%s did not turn its desktop %s", programOf(qt), on ? "on" : "off");
}

// The profile the session ran the program with, as last seen: the process
// is gone once its desktop is off, and turning it on again needs it.
std::mutex g_profileMu;
std::string g_sessionProfile;

std::string sessionProfile(bool qt) {
  std::lock_guard lock(g_profileMu);
  if (auto argv = runningCommandLine(qt)) g_sessionProfile = profileOf(*argv);
  return g_sessionProfile;
}

class PcmanfmDesktopIcons final : public DesktopIcons {
 public:
  explicit PcmanfmDesktopIcons(bool qt) : qt_(qt) {}
  // Off whether the program runs with its desktop off or has ended (as a
  // desktop-only process does when asked to turn it off): either way the
  // desktop shows no icons and turning it on starts what the session ran.
  Result<bool> Visible() override { return drawsDesktop(qt_); }
  Status SetVisible(bool visible) override {
    auto now = Visible();
    if (!now) return now.error();
    if (*now == visible) return Status::Ok();
    return switchDesktop(qt_, visible, sessionProfile(qt_));
  }
  // Read before hiding: "--desktop-off" ends a process that only drew the
  // desktop (LXDE's session runs exactly that), so putting it back means
  // starting it again with the session's profile.
  Result<std::string> CurrentSetting() override {
    auto v = Visible();
    if (!v) return v.error();
    nlohmann::json j{{"backend", "pcmanfm"}, {"program", programOf(qt_)}, {"desktop", *v}};
    if (std::string profile = sessionProfile(qt_); !profile.empty()) j["profile"] = profile;
    return j.dump();
  }
  Status RestoreSetting(const std::string& setting) override {
    return RestoreDesktopIconSetting(nlohmann::json::parse(setting, nullptr, false));
  }

 private:
  bool qt_;
};

}  // namespace

std::string PcmanfmProfileOf(const std::vector<std::string>& argv) { return profileOf(argv); }

std::unique_ptr<DesktopIcons> NewPcmanfmDesktopIcons(bool qt) {
  return std::make_unique<PcmanfmDesktopIcons>(qt);
}

Status RestorePcmanfmSetting(const nlohmann::json& j) {
  std::string program = j.value("program", "");
  if ((program != "pcmanfm" && program != "pcmanfm-qt") || !j.contains("desktop") ||
      !j["desktop"].is_boolean())
    return Error("pcmanfm: malformed setting");
  std::string profile;
  if (j.contains("profile")) {
    if (!j["profile"].is_string() || !plainProfile(j["profile"].get<std::string>()))
      return Error("pcmanfm: malformed setting");
    profile = j["profile"].get<std::string>();
    std::lock_guard lock(g_profileMu);
    g_sessionProfile = profile;
  }
  bool qt = program == "pcmanfm-qt";
  bool on = j["desktop"].get<bool>();
  auto draws = drawsDesktop(qt);
  if (!draws) return draws.error();
  if (*draws == on) return Status::Ok();
  // Off with no program running: nothing to switch off.
  if (!on && !running(qt)) return Status::Ok();
  // On: the running program turns it on, or the one started here draws it.
  return switchDesktop(qt, on, profile);
}

}  // namespace calventa::platform
