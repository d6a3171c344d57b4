#include "platform/linux/pointer_motion_x11.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "common/debug_log.h"
#include "common/strings.h"
#include "platform/linux/shell_window_linux.h"
#include "platform/linux/wakeable_thread.h"
#include "platform/linux/x_error_trap.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#undef Status

namespace calventa::platform {

namespace {

Result<Display*> openMotionDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return Error("pointer motion: no X display");
  Display* d = XOpenDisplay(nullptr);
  if (!d) return errorf("pointer motion: cannot open the X display %s", name);
  return d;
}

// A warped pointer (XWarpPointer: xdotool, keyboard pointer tools) makes no
// raw motion. The shell's own window is where that matters, so its motion
// and crossings count too: XInput2 lets several clients select them there.
void watchShellWindow(Display* d, XErrorTrap& trap, unsigned long& watched) {
  auto info = CurrentShellWindow();
  if (!info || !info->xid || info->xid == watched) return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_Motion);
  XISetMask(bits, XI_Enter);
  XISetMask(bits, XI_Leave);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof bits;
  mask.mask = bits;
  watched = info->xid;  // tried once per window, so a failure is logged once
  XISelectEvents(d, info->xid, &mask, 1);
  auto errors = trap.sync();
  if (!errors.empty())
    debugPrintf("pointer motion: watching the shell window: %s", errors.front().text.c_str());
}

// Raw motion reaches the root window whatever grabs are active (from XInput
// 2.1 on); window changes come as the root's substructure notices.
Status selectNotices(Display* d, XErrorTrap& trap, int* opcode) {
  int event = 0, error = 0;
  if (!XQueryExtension(d, "XInputExtension", opcode, &event, &error))
    return Error("pointer motion: the X server has no XInput extension");
  int major = 2, minor = 2;
  if (XIQueryVersion(d, &major, &minor) != Success || major < 2)
    return errorf("pointer motion: the X server has XInput %d.%d, not 2", major, minor);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawMotion);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof bits;
  mask.mask = bits;
  Window root = DefaultRootWindow(d);
  XISelectEvents(d, root, &mask, 1);
  XSelectInput(d, root, SubstructureNotifyMask);
  auto errors = trap.sync();
  if (!errors.empty()) return errorf("pointer motion: selecting events: %s", errors.front().text.c_str());
  debugPrintf("pointer motion: XInput %d.%d raw motion on the root window", major, minor);
  return Status::Ok();
}

bool isNotice(const XEvent& ev, int opcode) {
  switch (ev.type) {
    case GenericEvent:
      return ev.xcookie.extension == opcode &&
             (ev.xcookie.evtype == XI_RawMotion || ev.xcookie.evtype == XI_Motion ||
              ev.xcookie.evtype == XI_Enter || ev.xcookie.evtype == XI_Leave);
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
    case DestroyNotify:
      return true;
    default:
      return false;
  }
}

class X11PointerMotion final : public PointerMotion {
 public:
  ~X11PointerMotion() override { Stop(); }

  Status Start(std::function<void()> onNotice) override {
    std::lock_guard lock(mu_);
    if (worker_.running()) return Error("pointer motion: already started");
    onNotice_ = std::move(onNotice);
    return worker_.start("pointer motion", [this](std::promise<Status>& started) { run(started); });
  }

  void Stop() override {
    std::lock_guard lock(mu_);
    worker_.stop();
  }

 private:
  void run(std::promise<Status>& started) {
    pthread_setname_np(pthread_self(), "pointer-motion");
    auto opened = openMotionDisplay();
    if (!opened) {
      started.set_value(opened.error());
      return;
    }
    Display* d = *opened;
    {
      XErrorTrap trap(d);
      int opcode = -1;
      Status st = selectNotices(d, trap, &opcode);
      started.set_value(st);  // Start returns here; started is gone after this
      if (st) loop(d, trap, opcode);
    }
    XCloseDisplay(d);
  }

  // Blocks on the connection and the stop signal; never wakes on a timer.
  void loop(Display* d, XErrorTrap& trap, int opcode) {
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {worker_.wakeFd(), POLLIN, 0}};
    unsigned long watched = 0;
    for (;;) {
      // Realized after the start, or anew; its sync may queue events, read below.
      watchShellWindow(d, trap, watched);
      bool notice = false;
      while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        notice = notice || isNotice(ev, opcode);
      }
      // One notice per burst: a fast pointer sends hundreds of events a second.
      if (notice) onNotice_();
      fds[0].revents = fds[1].revents = 0;
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        debugPrintf("pointer motion: poll: %s", std::strerror(errno));
        return;
      }
      if (fds[1].revents) return;
      if (fds[0].revents & (POLLHUP | POLLERR)) return;
    }
  }

  std::mutex mu_;  // serialises Start and Stop
  std::function<void()> onNotice_;
  WakeableThread worker_;  // last: stopped before the fields it reads go
};

}  // namespace

std::shared_ptr<PointerMotion> NewX11PointerMotion() { return std::make_shared<X11PointerMotion>(); }

}  // namespace calventa::platform
