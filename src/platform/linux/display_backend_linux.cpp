#include "platform/linux/display_backend_linux.h"

#include <gdk/gdk.h>
#include <glib.h>

#include "common/debug_log.h"

namespace calventa::platform {

namespace {

// GDK_BACKEND is a comma-separated list; "*" means any backend.
bool namesX11(const std::string& list) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    if (name == "x11" || name == "*") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

Result<DisplayChoice> ChooseDisplay(const char* gdkBackend, const char* display) {
  DisplayChoice choice;
  if (gdkBackend && *gdkBackend && !namesX11(gdkBackend)) {
    choice.dropBackendChoice = true;
    choice.note = std::string("GDK_BACKEND=") + gdkBackend +
                  " left aside: Calventa draws through X11 (XWayland on a Wayland session)";
  }
  if (!display || !*display) {
    return Error(
        "start window shell: no X display (DISPLAY is not set); Calventa needs an X11 session, "
        "or XWayland on a Wayland session");
  }
  return choice;
}

Status UseX11Display() {
  auto choice = ChooseDisplay(g_getenv("GDK_BACKEND"), g_getenv("DISPLAY"));
  if (!choice) return choice.error();
  if (choice->dropBackendChoice) {
    debugPrintf("%s", choice->note.c_str());
    g_unsetenv("GDK_BACKEND");  // the web process would follow it too
  }
  gdk_set_allowed_backends("x11");
  return Status::Ok();
}

}  // namespace calventa::platform
