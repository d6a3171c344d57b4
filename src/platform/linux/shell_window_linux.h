// The shell's own GtkWindow, known process-wide so the placement code can
// reach it, and a way to run GTK work on the main thread from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

typedef struct _GtkWindow GtkWindow;

namespace calventa::platform {

// What threads other than the GTK main thread may know of the window.
struct ShellWindowInfo {
  unsigned long xid = 0;  // X11 window id
  int scale = 1;          // GDK scale factor (device pixels per logical pixel)
};

// Main thread, after the window is realized. Cleared when it is destroyed.
void RegisterShellWindow(GtkWindow* window);
// Main thread, once the main loop has ended: later main-thread jobs fail at
// once and jobs already waiting are released.
void EndShellWindow();

// Any thread.
std::optional<ShellWindowInfo> CurrentShellWindow();

// Main thread only: the registered window, or null.
GtkWindow* ShellGtkWindow();

// The one way onto the GTK main thread: fn runs there, in order with every
// other dispatched job (at once when called on the main thread).
void DispatchToGtkThread(std::function<void()> fn);

// The synchronous form, built on DispatchToGtkThread: runs fn on the GTK main thread and waits for it, at most timeout; runs it
// inline when called on the main thread. False when it did not run (no main
// loop, the window is gone, or the main thread did not answer in time; a
// late job is then skipped).
bool RunOnGtkThread(const std::function<void()>& fn,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

}  // namespace calventa::platform
