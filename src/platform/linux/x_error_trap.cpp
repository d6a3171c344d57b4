#include "platform/linux/x_error_trap.h"

#include <map>
#include <mutex>

#include "platform/linux/shell_window_linux.h"

#include <X11/Xlib.h>
#undef Status

namespace calventa::platform {

namespace {

std::mutex g_mu;  // never held across an Xlib call
std::map<Display*, std::vector<XErrorRecord>> g_trapped;
XErrorHandler g_previous = nullptr;

int onXError(Display* display, XErrorEvent* event) {
  {
    std::lock_guard lock(g_mu);
    auto it = g_trapped.find(display);
    if (it != g_trapped.end()) {
      char text[256] = {0};
      // Only local lookups: no request is sent while Xlib holds the display.
      XGetErrorText(display, event->error_code, text, sizeof text);
      it->second.push_back(XErrorRecord{event->error_code, text});
      return 0;
    }
  }
  return g_previous ? g_previous(display, event) : 0;
}

// GDK swaps handlers only on its main thread while its own traps are pushed;
// installing ours there, once, keeps it from being lost.
void installOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto install = [] {
      XErrorHandler before = XSetErrorHandler(onXError);
      if (before != onXError) g_previous = before;
    };
    if (!RunOnGtkThread(install)) install();
  });
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  installOnce();
  std::lock_guard lock(g_mu);
  g_trapped[display_];
}

XErrorTrap::~XErrorTrap() {
  std::lock_guard lock(g_mu);
  g_trapped.erase(display_);
}

std::vector<XErrorRecord> XErrorTrap::sync() {
  XSync(display_, False);
  std::lock_guard lock(g_mu);
  std::vector<XErrorRecord> out;
  out.swap(g_trapped[display_]);
  return out;
}

}  // namespace calventa::platform
