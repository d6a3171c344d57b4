// Which display the shell draws on. The window's shape, placement, pointer
// and hotkey are X11's, so GTK runs on X11 only: an X server, or XWayland on
// a Wayland session.
#pragma once

#include <string>

#include "common/result.h"

namespace calventa::platform {

// What to do with the environment's backend choice before GTK starts.
struct DisplayChoice {
  bool dropBackendChoice = false;  // GDK_BACKEND names no backend we can use
  std::string note;                // for the log, when something was dropped
};

// A pure decision over GDK_BACKEND and DISPLAY (null when unset): an error
// that says what is needed when there is no X display to draw on.
Result<DisplayChoice> ChooseDisplay(const char* gdkBackend, const char* display);

// Applies ChooseDisplay to this process's environment (children inherit it)
// and restricts GDK to X11. Before gtk_init.
Status UseX11Display();

}  // namespace calventa::platform
