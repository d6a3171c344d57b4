/*
 * Holds a global hotkey as passive key grabs on the root window, on an X connection and thread of
 * its own. resolveGrabs() turns a combination into keycodes and modifier states under the current
 * keyboard mapping, and grabAll() takes them all or none. The runtime's loop() then waits on the X
 * socket and a wake descriptor, and handle() calls onPress for a fresh press or grabs again when
 * the keyboard changes. ProbeX11Hotkey() takes the same path on a short-lived connection and lets
 * go at once.
 */
#include "platform/linux/hotkey_x11.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <future>
#include <thread>

#include "common/debug_log.h"
#include "common/strings.h"
#include "platform/linux/wakeable_thread.h"
#include "platform/linux/x_error_trap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef Status

namespace calventa::platform {

namespace {

constexpr const char* kInUse = "global hotkey is already in use by another application";

// On success the caller owns the connection and has to close it with XCloseDisplay.
Result<Display*> openHotkeyDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
      return Error(
          "global hotkey: not supported on this Wayland session without X11 access; bind "
          "\"calventactl expand\" in the desktop's keyboard shortcut settings instead");
    return Error("global hotkey: no X display");
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return errorf("global hotkey: cannot open the X display %s", display);
  return d;
}

struct ModifierMasks {
  // Stays at Mod1 when the modifier map shows no Alt key.
  unsigned alt = Mod1Mask;
  std::vector<unsigned> locks;  // CapsLock, NumLock, ScrollLock where mapped
};

// Finds out which modifier bits Alt, NumLock and ScrollLock sit on, since a keyboard map may place
// them differently. The map has eight rows of max_keypermod keycodes, and the row number is the
// bit: row 3 is Mod1, 1 << 3.
ModifierMasks readModifierMasks(Display* d) {
  ModifierMasks masks;
  unsigned alt = 0, num = 0, scroll = 0;
  if (XModifierKeymap* map = XGetModifierMapping(d)) {
    for (int mod = 0; mod < 8; mod++) {
      for (int i = 0; i < map->max_keypermod; i++) {
        KeyCode kc = map->modifiermap[mod * map->max_keypermod + i];
        // Unused places in a row hold keycode 0.
        if (!kc) continue;
        for (int level = 0; level < 2; level++) {
          KeySym sym = XkbKeycodeToKeysym(d, kc, 0, level);
          if (sym == XK_Alt_L || sym == XK_Alt_R) alt |= 1u << mod;
          if (sym == XK_Num_Lock) num |= 1u << mod;
          if (sym == XK_Scroll_Lock) scroll |= 1u << mod;
        }
      }
    }
    XFreeModifiermap(map);
  }
  // An Alt symbol on the Shift, Lock or Control row must not make one of those stand for Alt.
  alt &= ~(ShiftMask | LockMask | ControlMask);
  // Keeps the lowest set bit: Alt on Mod1 and Mod4 is 0x48, and 0x48 & -0x48 is 0x08, Mod1.
  // Requiring both bits would ask for two modifiers at once.
  if (alt) masks.alt = alt & -alt;  // the first modifier that holds an Alt key
  masks.locks.push_back(LockMask);
  if (num) masks.locks.push_back(num);
  // When both locks share a modifier, one entry is enough.
  if (scroll && scroll != num) masks.locks.push_back(scroll);
  return masks;
}

// Lists every keycode that yields the symbol, as a keyboard may have it on several keys. Empty
// means that no key has it.
std::vector<KeyCode> keycodesFor(Display* d, KeySym sym) {
  std::vector<KeyCode> out;
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(d, &minCode, &maxCode);
  KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  if (syms) {
    // First the keys whose unshifted symbol it is; any level only when none.
    for (int pass = 0; pass < 2 && out.empty(); pass++) {
      for (int code = minCode; code <= maxCode; code++) {
        // The table holds perCode symbols for each keycode, and column 0 is the unshifted one. The
        // first pass looks at that column only, so a key that has the symbol just on a higher
        // level is taken only if no key has it directly.
        int columns = pass == 0 ? std::min(perCode, 1) : perCode;
        for (int c = 0; c < columns; c++) {
          if (syms[(code - minCode) * perCode + c] == sym) {
            out.push_back(static_cast<KeyCode>(code));
            // One match is enough; going on could list the same keycode twice.
            break;
          }
        }
      }
    }
    XFree(syms);
  }
  if (out.empty()) {
    if (KeyCode kc = XKeysymToKeycode(d, sym)) out.push_back(kc);
  }
  return out;
}

// The grabs of one combination under the current keyboard mapping.
struct GrabSet {
  std::vector<KeyCode> keycodes;
  unsigned modifiers = 0;     // X masks of the combination
  // Kept free of bits in modifiers, so that ours() never masks out a modifier the combination
  // needs.
  unsigned ignored = 0;       // lock masks, not part of a match
  std::vector<unsigned> variants;
};

// Example: Ctrl+Alt with Alt on Mod1 and NumLock on Mod2 gives modifiers 0x0C and ignored 0x12,
// and the variants are 0x0C, 0x0E, 0x1C and 0x1E.
Result<GrabSet> resolveGrabs(Display* d, const HotkeyCombo& combo) {
  KeySym sym = keysymForKeyName(combo.key);
  if (sym == NoSymbol)
    return errorf("register global hotkey: no key symbol for key %s", quote(combo.key).c_str());
  GrabSet g;
  g.keycodes = keycodesFor(d, sym);
  if (g.keycodes.empty())
    return errorf("register global hotkey: the keyboard has no key for %s", XKeysymToString(sym));
  ModifierMasks masks = readModifierMasks(d);
  if (combo.modifiers.ctrl) g.modifiers |= ControlMask;
  if (combo.modifiers.shift) g.modifiers |= ShiftMask;
  if (combo.modifiers.alt) g.modifiers |= masks.alt;
  for (unsigned m : masks.locks) g.ignored |= m;
  g.ignored &= ~g.modifiers;
  std::vector<unsigned> locks;
  for (unsigned m : masks.locks)
    if (!(m & g.modifiers)) locks.push_back(m);
  g.variants = grabModifierVariants(g.modifiers, locks);
  return g;
}

// Ungrabbing a key this connection does not hold has no effect, so this also serves after a partly
// refused grab.
void ungrabAll(Display* d, const GrabSet& g) {
  Window root = DefaultRootWindow(d);
  for (KeyCode kc : g.keycodes)
    for (unsigned mods : g.variants) XUngrabKey(d, kc, mods, root);
}

// Grabs every variant; any refusal undoes them all.
Status grabAll(Display* d, XErrorTrap& trap, const GrabSet& g) {
  Window root = DefaultRootWindow(d);
  // Settles earlier requests first, so that their errors are not taken for refused grabs.
  trap.sync();
  for (KeyCode kc : g.keycodes)
    for (unsigned mods : g.variants) XGrabKey(d, kc, mods, root, False, GrabModeAsync, GrabModeAsync);
  // XGrabKey reports nothing itself; a refusal comes back later as an error event, so the result
  // is known only after this round trip.
  auto errors = trap.sync();
  if (errors.empty()) return Status::Ok();
  ungrabAll(d, g);
  trap.sync();
  for (const auto& e : errors)
    if (e.code == BadAccess) return Error(kInUse);
  return errorf("register global hotkey: %s", errors.front().text.c_str());
}

class X11HotkeyRuntime final : public HotkeyRuntime {
 public:
  X11HotkeyRuntime(HotkeyCombo combo, std::function<void()> onPress)
      : combo_(combo), onPress_(std::move(onPress)) {}

  ~X11HotkeyRuntime() override { Stop(); }

  Status start() {
    return worker_.start("register global hotkey",
                         [this](std::promise<Status>& started) { run(started); });
  }

  void Stop() override { worker_.stop(); }

 private:
  void run(std::promise<Status>& started) {
    // Every path through run() sets the promise exactly once: here, on success just before the
    // loop, or at the very end after a failed grab.
    auto opened = openHotkeyDisplay();
    if (!opened) {
      started.set_value(opened.error());
      return;
    }
    Display* d = *opened;
    Status st;
    {
      XErrorTrap trap(d);
      Bool supported = False;
      // A held key then repeats presses without releases in between.
      XkbSetDetectableAutoRepeat(d, True, &supported);
      detectableRepeat_ = supported;
      // Stays -1 without the XKB extension, and handle() then skips its XKB branch.
      int xkbEvent = -1;
      if (XkbQueryExtension(d, nullptr, &xkbEvent, nullptr, nullptr, nullptr)) {
        unsigned mask = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(d, XkbUseCoreKbd, mask, mask);
      }
      auto grabs = resolveGrabs(d, combo_);
      st = grabs ? grabAll(d, trap, *grabs) : Status(grabs.error());
      if (st) {
        // In place before the loop starts, because ours() and regrab() read it.
        grabs_ = std::move(*grabs);
        started.set_value(Status::Ok());
        loop(d, trap, xkbEvent);
        ungrabAll(d, grabs_);
        trap.sync();
      }
    }
    // Outside the inner block, so that the error trap is gone before its display is closed.
    XCloseDisplay(d);
    if (!st) started.set_value(st);
  }

  void loop(Display* d, XErrorTrap& trap, int xkbEvent) {
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {worker_.wakeFd(), POLLIN, 0}};
    for (;;) {
      // Drained before each poll: Xlib may have read events into its own queue during a sync, and
      // the socket would then stay quiet while they wait. XPending also flushes pending requests.
      while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        handle(d, trap, ev, xkbEvent);
      }
      fds[0].revents = fds[1].revents = 0;
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Any event on the wake descriptor is the request to stop.
      if (fds[1].revents) return;
      if (fds[0].revents & (POLLHUP | POLLERR)) return;
    }
  }

  bool ours(const XKeyEvent& key) const {
    if (std::find(grabs_.keycodes.begin(), grabs_.keycodes.end(), key.keycode) == grabs_.keycodes.end())
      return false;
    // The state also carries mouse buttons and the layout group, which must not matter, so just
    // the modifier bits are kept, less the locks. With NumLock on, Ctrl+Alt arrives as 0x1C;
    // masked with 0xED it is 0x0C and matches. An additional Super on Mod4 leaves 0x4C and does
    // not.
    unsigned relevant = (ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask) &
                        ~grabs_.ignored;
    return (key.state & relevant) == grabs_.modifiers;
  }

  void handle(Display* d, XErrorTrap& trap, XEvent& ev, int xkbEvent) {
    if (ev.type == KeyPress && ours(ev.xkey)) {
      if (held_) return;  // auto-repeat
      held_ = true;
      // Read by scripts/bench: the server stamps events in milliseconds of
      // its monotonic clock, so the press can be set against the first frame.
      debugPrintf("global hotkey pressed (X time %lu ms)", static_cast<unsigned long>(ev.xkey.time));
      onPress_();
    } else if (ev.type == KeyRelease) {
      // Without detectable auto-repeat a held key sends release and press pairs with equal time
      // and keycode. The queue is checked first because XPeekEvent blocks when it is empty;
      // peeking leaves the press for the next round, where held_ swallows it.
      if (!detectableRepeat_ && XEventsQueued(d, QueuedAfterReading)) {
        XEvent next;
        XPeekEvent(d, &next);
        if (next.type == KeyPress && next.xkey.time == ev.xkey.time && next.xkey.keycode == ev.xkey.keycode)
          return;  // a repeat on a server without detectable auto-repeat
      }
      // Compares the keycode alone, since the modifiers may have been let go before the key.
      if (std::find(grabs_.keycodes.begin(), grabs_.keycodes.end(), ev.xkey.keycode) != grabs_.keycodes.end())
        held_ = false;
    } else if (ev.type == MappingNotify) {
      // Xlib caches the mapping, so it is refreshed before regrab() looks up keys again. A change
      // of pointer buttons does not concern the grabs.
      XRefreshKeyboardMapping(&ev.xmapping);
      if (ev.xmapping.request != MappingPointer) regrab(d, trap);
    } else if (xkbEvent >= 0 && ev.type == xkbEvent) {
      // XKB events share one event type, and the kind is in xkb_type.
      auto* xkb = reinterpret_cast<XkbAnyEvent*>(&ev);
      if (xkb->xkb_type == XkbNewKeyboardNotify || xkb->xkb_type == XkbMapNotify) regrab(d, trap);
    }
  }

  // The keyboard or its layout changed: the key may sit on another keycode now.
  void regrab(Display* d, XErrorTrap& trap) {
    auto next = resolveGrabs(d, combo_);
    if (!next) {
      debugPrintf("global hotkey: keyboard changed: %s", next.message().c_str());
      // The old grabs stay in force; a later keyboard change tries again.
      return;
    }
    // One change can bring several events. The first variant is the bare modifier set, so equal
    // variants also mean equal modifiers, and returning here leaves held_ alone for a key that is
    // down.
    if (next->keycodes == grabs_.keycodes && next->variants == grabs_.variants) return;
    // The old grabs go first: the two sets may overlap, and ungrabbing afterwards would remove
    // shared ones again.
    ungrabAll(d, grabs_);
    trap.sync();
    Status st = grabAll(d, trap, *next);
    if (!st) {
      debugPrintf("global hotkey: re-grab after keyboard change failed: %s", st.message().c_str());
      // With an empty set no key matches, and the next keyboard change differs from it and so
      // tries again.
      grabs_ = GrabSet{};
      return;
    }
    grabs_ = std::move(*next);
    held_ = false;
  }

  const HotkeyCombo combo_;
  const std::function<void()> onPress_;
  // Hotkey thread only.
  GrabSet grabs_;
  bool held_ = false;
  bool detectableRepeat_ = false;
  WakeableThread worker_;  // last: stopped before the fields it reads go
};

}  // namespace

unsigned long keysymForKeyName(const std::string& key) {
  if (key.size() == 1) {
    char c = key[0];
    // Lower case, because that is the unshifted symbol keycodesFor() looks for first: 'K' is XK_a
    // + 10, XK_k. A lower-case name is not accepted.
    if (c >= 'A' && c <= 'Z') return XK_a + (c - 'A');
    if (c >= '0' && c <= '9') return XK_0 + (c - '0');
    return NoSymbol;
  }
  // A lone "F" is the letter and was handled above. "F5" gives XK_F1 + 4, and "F25" gives
  // NoSymbol.
  if (key.size() >= 2 && key[0] == 'F' && key.find_first_not_of("0123456789", 1) == std::string::npos) {
    int n = std::atoi(key.c_str() + 1);
    if (n >= 1 && n <= 24) return XK_F1 + (n - 1);
    return NoSymbol;
  }
  struct Named {
    const char* name;
    unsigned long sym;
  };
  static const Named kNamed[] = {
      {"Up", XK_Up},         {"Down", XK_Down},         {"Left", XK_Left},   {"Right", XK_Right},
      {"Insert", XK_Insert}, {"Delete", XK_Delete},     {"Home", XK_Home},   {"End", XK_End},
      {"PageUp", XK_Prior},  {"PageDown", XK_Next},     {"Tab", XK_Tab},     {"Enter", XK_Return},
      {"Space", XK_space},   {"Backspace", XK_BackSpace},
  };
  for (const auto& n : kNamed)
    if (key == n.name) return n.sym;
  return NoSymbol;
}

std::string keysymNameForKeyName(const std::string& key) {
  KeySym sym = keysymForKeyName(key);
  // Needs no X connection, so the portal code can use it too. "Enter" becomes "Return".
  const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
  return name ? name : "";
}

std::vector<unsigned> grabModifierVariants(unsigned modifiers, const std::vector<unsigned>& lockMasks) {
  std::vector<unsigned> out;
  size_t n = lockMasks.size();
  // Each bit of subset switches one lock mask on, so n masks give up to 2^n states, beginning with
  // the plain modifiers. Overlapping masks can produce the same state twice, and it is kept once.
  for (size_t subset = 0; subset < (size_t{1} << n); subset++) {
    unsigned mods = modifiers;
    for (size_t i = 0; i < n; i++)
      if (subset & (size_t{1} << i)) mods |= lockMasks[i];
    if (std::find(out.begin(), out.end(), mods) == out.end()) out.push_back(mods);
  }
  return out;
}

Result<std::unique_ptr<HotkeyRuntime>> StartX11HotkeyRuntime(const HotkeyCombo& combo,
                                                             std::function<void()> onPress) {
  auto runtime = std::make_unique<X11HotkeyRuntime>(combo, std::move(onPress));
  Status st = runtime->start();
  if (!st) return st.error();
  return std::unique_ptr<HotkeyRuntime>(std::move(runtime));
}

// Takes the grab for real and releases it, so the answer holds only for that moment. Grabs belong
// to a connection: a combination held by a running X11HotkeyRuntime is reported as in use here
// too.
Status ProbeX11Hotkey(const HotkeyCombo& combo) {
  auto opened = openHotkeyDisplay();
  if (!opened) return opened.error();
  Display* d = *opened;
  Status st;
  {
    XErrorTrap trap(d);
    auto grabs = resolveGrabs(d, combo);
    st = grabs ? grabAll(d, trap, *grabs) : Status(grabs.error());
    if (st) {
      ungrabAll(d, *grabs);
      trap.sync();
    }
  }
  XCloseDisplay(d);
  return st;
}

std::shared_ptr<GlobalHotkeyBackend> NewX11GlobalHotkey() {
  return std::make_shared<GlobalHotkeyManager>(StartX11HotkeyRuntime, ProbeX11Hotkey);
}

}  // namespace calventa::platform
