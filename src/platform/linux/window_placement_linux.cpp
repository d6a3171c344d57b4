// Placement of the shell's window on X11. Cursor and bounds are read on a
// private Display, so the hover monitor never touches GTK off the main
// thread; work areas, bounds, hints and the icon go through GTK on the main
// thread; regions are X Shape rectangles on the bounding and input shapes.
#include "platform/linux/window_placement_linux.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <string>

#include "common/strings.h"
#include "platform/linux/shell_window_linux.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#undef Status

namespace calventa::platform {

namespace {

constexpr const char* kNotFound = "visible window for current process not found";
constexpr const char* kNoAnswer = "the GTK main loop did not answer in time";
// Scaled to 16 and 32 px; the 64 px render spares decoding the 1254 px one.
constexpr const char* kIconResource = "/app/calventa/page/assets/calventa-app-icon-64.png";

// X errors of the private display are recorded here instead of ending the
// process; every other display's errors go to the handler we replaced.
std::atomic<Display*> g_privateDisplay{nullptr};
XErrorHandler g_previousHandler = nullptr;
std::string g_lastError;  // written while the placement mutex is held

int onXError(Display* display, XErrorEvent* event) {
  if (display == g_privateDisplay.load()) {
    char text[256] = {0};
    XGetErrorText(display, event->error_code, text, sizeof text);
    g_lastError = text;
    return 0;
  }
  return g_previousHandler ? g_previousHandler(display, event) : 0;
}

// GDK swaps error handlers only while its traps are pushed, which happens on
// the main thread; installing ours there keeps it from being lost.
void installErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto install = [] { g_previousHandler = XSetErrorHandler(onXError); };
    if (!RunOnGtkThread(install)) install();
  });
}

Rect scaled(const GdkRectangle& r, int scale) {
  return Rect{static_cast<int64_t>(r.x) * scale, static_cast<int64_t>(r.y) * scale,
              static_cast<int64_t>(r.x + r.width) * scale,
              static_cast<int64_t>(r.y + r.height) * scale};
}

int64_t overlapArea(const Rect& a, const Rect& b) {
  int64_t w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
  int64_t h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared gap between two rectangles; zero when they touch or overlap.
double gapSquared(const Rect& a, const Rect& b) {
  double dx = static_cast<double>(std::max<int64_t>({0, b.Left - a.Right, a.Left - b.Right}));
  double dy = static_cast<double>(std::max<int64_t>({0, b.Top - a.Bottom, a.Top - b.Bottom}));
  return dx * dx + dy * dy;
}

short clampShort(int64_t v) {
  return static_cast<short>(std::clamp<int64_t>(v, std::numeric_limits<short>::min(),
                                                std::numeric_limits<short>::max()));
}

unsigned short clampUShort(int64_t v) {
  return static_cast<unsigned short>(
      std::clamp<int64_t>(v, 0, std::numeric_limits<unsigned short>::max()));
}

// The one placement's monitor-change handler; held while it runs, so a
// handler cleared is never called afterwards.
std::mutex g_monitorsMu;
std::function<void()> g_onMonitors;

void onMonitorsChanged(GdkScreen*, gpointer) {
  std::lock_guard lock(g_monitorsMu);
  if (g_onMonitors) g_onMonitors();
}

// Main thread, once the display is open (the first work-area lookup).
void watchMonitors(GdkDisplay* display) {
  static bool watching = false;
  if (watching || !display) return;
  watching = true;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  g_signal_connect(screen, "monitors-changed", G_CALLBACK(onMonitorsChanged), nullptr);
  g_signal_connect(screen, "size-changed", G_CALLBACK(onMonitorsChanged), nullptr);
}

gboolean stickOnMap(GtkWidget* widget, GdkEvent*, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(stickOnMap), nullptr);
  gtk_window_stick(GTK_WINDOW(widget));
  return FALSE;
}

class X11WindowPlacement final : public WindowPlacement {
 public:
  X11WindowPlacement() {
    // Before GTK opens its connection; a no-op where Xlib is threaded already.
    XInitThreads();
  }

  ~X11WindowPlacement() override {
    std::lock_guard lock(mu_);
    if (display_) {
      g_privateDisplay.store(nullptr);
      XCloseDisplay(display_);
    }
  }

  Result<double> CurrentWindowScale() override {
    auto info = CurrentShellWindow();
    if (!info) return Error(kNotFound);
    return static_cast<double>(info->scale);
  }

  Result<Point> CursorPosition() override {
    std::lock_guard lock(mu_);
    auto d = display();
    if (!d) return d.error().wrap("XQueryPointer failed");
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    g_lastError.clear();
    Bool sameScreen = XQueryPointer(*d, DefaultRootWindow(*d), &root, &child, &rootX, &rootY,
                                    &winX, &winY, &mask);
    if (!g_lastError.empty()) return errorf("XQueryPointer failed: %s", g_lastError.c_str());
    if (!sameScreen) return Error("XQueryPointer failed: the pointer is on another screen");
    return Point{rootX, rootY};
  }

  Result<Rect> CurrentProcessWindowRect() override {
    auto info = CurrentShellWindow();
    if (!info) return Error(kNotFound);
    std::lock_guard lock(mu_);
    auto d = display();
    if (!d) return d.error().wrap("XGetGeometry failed");
    g_lastError.clear();
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(*d, info->xid, &attrs) || !g_lastError.empty())
      return errorf("XGetGeometry failed: %s",
                    g_lastError.empty() ? "no attributes" : g_lastError.c_str());
    if (attrs.map_state != IsViewable || attrs.width <= 0 || attrs.height <= 0)
      return Error(kNotFound);
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(*d, info->xid, attrs.root, 0, 0, &x, &y, &child) ||
        !g_lastError.empty())
      return errorf("XTranslateCoordinates failed: %s",
                    g_lastError.empty() ? "not on the same screen" : g_lastError.c_str());
    return Rect{x, y, static_cast<int64_t>(x) + attrs.width, static_cast<int64_t>(y) + attrs.height};
  }

  Status RefreshCurrentWindow() override {
    return onMain("gtk_widget_queue_draw", [](GtkWindow* window) {
      gtk_widget_queue_draw(GTK_WIDGET(window));
    });
  }

  Status ApplyCurrentWindowBounds(const Rect& r) override {
    if (!CurrentShellWindow()) return Error(kNotFound);
    if (r.empty()) return errorf("invalid bounds: %s", r.str().c_str());
    Status st = onMain("gdk_window_move_resize", [r](GtkWindow* window) {
      int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
      int x = static_cast<int>(r.Left / scale), y = static_cast<int>(r.Top / scale);
      int w = std::max(1, static_cast<int>(r.width() / scale));
      int h = std::max(1, static_cast<int>(r.height() / scale));
      GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
      if (gdkWindow && gtk_widget_get_mapped(GTK_WIDGET(window))) {
        // One request moves and sizes the mapped window; GTK sees it as the
        // window manager's doing and keeps it.
        gdk_window_move_resize(gdkWindow, x, y, w, h);
      } else {
        gtk_window_move(window, x, y);
      }
      // GTK's own idea of the size must agree, or its next layout undoes ours.
      gtk_window_resize(window, w, h);
    });
    if (!st) return st;
    return RefreshCurrentWindow();
  }

  Status ApplyCurrentWindowRectRegion(int64_t width, int64_t height) override {
    auto info = CurrentShellWindow();
    if (!info) return Error(kNotFound);
    if (width <= 0 || height <= 0)
      return errorf("invalid region size: %lldx%lld", static_cast<long long>(width),
                    static_cast<long long>(height));
    std::vector<XRectangle> rects{{0, 0, clampUShort(width), clampUShort(height)}};
    Status st = applyShape(info->xid, rects, "rect");
    if (!st) return st;
    return repaintAfterShape();
  }

  Status ApplyCurrentWindowEllipseRegion(int64_t left, int64_t top, int64_t width,
                                         int64_t height) override {
    auto info = CurrentShellWindow();
    if (!info) return Error(kNotFound);
    if (width <= 0 || height <= 0)
      return errorf("invalid ellipse size: left=%lld top=%lld width=%lld height=%lld",
                    static_cast<long long>(left), static_cast<long long>(top),
                    static_cast<long long>(width), static_cast<long long>(height));
    std::vector<XRectangle> rects;
    for (const Rect& span : EllipseScanlines(left, top, width, height))
      rects.push_back({clampShort(span.Left), clampShort(span.Top), clampUShort(span.width()),
                       clampUShort(span.height())});
    Status st = applyShape(info->xid, rects, "ellipse");
    if (!st) return st;
    return repaintAfterShape();
  }

  Result<Rect> WorkAreaForRect(const Rect& r) override {
    Result<Rect> out = errorf("gdk_monitor_get_workarea failed: %s", kNoAnswer);
    bool ran = RunOnGtkThread([&] { out = workAreaOnMain(r); });
    if (!ran && !CurrentShellWindow()) return Error("gdk_display_get_default failed: no window shell");
    return out;
  }

  Result<std::vector<Rect>> MonitorRects() override {
    Result<std::vector<Rect>> out = errorf("gdk_display_get_monitor failed: %s", kNoAnswer);
    bool ran = RunOnGtkThread([&] { out = monitorRectsOnMain(); });
    if (!ran && !CurrentShellWindow()) return Error("gdk_display_get_default failed: no window shell");
    return out;
  }

  void SetMonitorsChangedHandler(std::function<void()> fn) override {
    std::lock_guard lock(g_monitorsMu);
    g_onMonitors = std::move(fn);
  }

  Status ConfigureAsToolWindow() override {
    return onMain("gtk_window_set_type_hint", [](GtkWindow* window) {
      gtk_window_set_skip_taskbar_hint(window, TRUE);
      gtk_window_set_skip_pager_hint(window, TRUE);
      gtk_window_set_keep_above(window, TRUE);
      GtkWidget* widget = GTK_WIDGET(window);
      if (gtk_window_get_type_hint(window) != GDK_WINDOW_TYPE_HINT_UTILITY) {
        // Window managers read the type when the window is mapped: a window
        // already shown is mapped again to take it.
        bool shown = gtk_widget_get_visible(widget);
        if (shown) gtk_widget_hide(widget);
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
        if (shown) gtk_widget_show(widget);
      }
      // Some window managers ignore the initial sticky state of an
      // undecorated window but honour the request once it is mapped.
      gtk_window_stick(window);
      g_signal_connect(widget, "map-event", G_CALLBACK(stickOnMap), nullptr);
    });
  }

  Status ApplyWindowIcon() override {
    if (!CurrentShellWindow()) return Error(kNotFound);
    GError* error = nullptr;
    GdkPixbuf* small = gdk_pixbuf_new_from_resource_at_scale(kIconResource, 16, 16, TRUE, &error);
    GdkPixbuf* big = small ? gdk_pixbuf_new_from_resource_at_scale(kIconResource, 32, 32, TRUE, &error)
                           : nullptr;
    if (!small || !big) {
      Error e = errorf("gdk_pixbuf_new_from_resource_at_scale failed: %s",
                       error ? error->message : "unknown error");
      if (error) g_error_free(error);
      if (small) g_object_unref(small);
      return e;
    }
    Status st = onMain("gtk_window_set_icon_list", [small, big](GtkWindow* window) {
      GList* icons = g_list_append(g_list_append(nullptr, small), big);
      gtk_window_set_icon_list(window, icons);
      g_list_free(icons);
    });
    g_object_unref(small);
    g_object_unref(big);
    return st;
  }

 private:
  // Runs fn with the window on the GTK main thread and waits for it.
  Status onMain(const char* call, std::function<void(GtkWindow*)> fn) {
    if (!CurrentShellWindow()) return Error(kNotFound);
    bool found = false;
    bool ran = RunOnGtkThread([&] {
      GtkWindow* window = ShellGtkWindow();
      if (!window) return;
      found = true;
      fn(window);
    });
    if (ran && found) return Status::Ok();
    if (!CurrentShellWindow() || ran) return Error(kNotFound);
    return errorf("%s failed: %s", call, kNoAnswer);
  }

  static Result<std::vector<Rect>> monitorRectsOnMain() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return Error("gdk_display_get_default failed: no display");
    std::vector<Rect> rects;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      if (!m) continue;
      GdkRectangle g;
      gdk_monitor_get_geometry(m, &g);
      rects.push_back(scaled(g, std::max(1, gdk_monitor_get_scale_factor(m))));
    }
    if (rects.empty()) return Error("gdk_display_get_monitor failed: no monitor");
    return rects;
  }

  static Result<Rect> workAreaOnMain(const Rect& r) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return Error("gdk_display_get_default failed: no display");
    watchMonitors(display);
    std::vector<GdkMonitor*> monitors;
    std::vector<Rect> geometries;
    int primary = -1;
    GdkMonitor* primaryMonitor = gdk_display_get_primary_monitor(display);
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      if (!m) continue;
      if (m == primaryMonitor) primary = static_cast<int>(monitors.size());
      GdkRectangle g;
      gdk_monitor_get_geometry(m, &g);
      monitors.push_back(m);
      geometries.push_back(scaled(g, std::max(1, gdk_monitor_get_scale_factor(m))));
    }
    int index = ChooseMonitor(r, geometries, primary);
    if (index < 0) return Error("gdk_display_get_monitor failed: no monitor");
    GdkMonitor* chosen = monitors[static_cast<size_t>(index)];
    GdkRectangle area;
    gdk_monitor_get_workarea(chosen, &area);
    return scaled(area, std::max(1, gdk_monitor_get_scale_factor(chosen)));
  }

  // The private display, opened on first use; mu_ must be held.
  Result<Display*> display() {
    if (display_) return display_;
    installErrorHandler();
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
      const char* name = XDisplayName(nullptr);
      return errorf("cannot open display %s", quote(name ? name : "").c_str());
    }
    int eventBase = 0, errorBase = 0;
    hasShape_ = XShapeQueryExtension(d, &eventBase, &errorBase);
    display_ = d;
    g_privateDisplay.store(d);
    return display_;
  }

  // A composited window keeps the pixels it had outside its old shape and
  // the server sends no expose for them: repaint the whole window, as a
  // region change with redraw would.
  Status repaintAfterShape() {
    Status st = RefreshCurrentWindow();
    if (!st) return st.error().wrap("repaint after shape change");
    return st;
  }

  Status applyShape(unsigned long xid, std::vector<XRectangle>& rects, const char* kind) {
    std::lock_guard lock(mu_);
    auto d = display();
    if (!d) return d.error().wrap(strprintf("XShapeCombineRectangles(%s) failed", kind));
    if (!hasShape_)
      return errorf("XShapeCombineRectangles(%s) failed: the X server has no Shape extension", kind);
    g_lastError.clear();
    // The input shape follows the visible one: clicks outside the orb reach
    // whatever lies below.
    for (int kindOfShape : {ShapeBounding, ShapeInput})
      XShapeCombineRectangles(*d, xid, kindOfShape, 0, 0, rects.data(),
                              static_cast<int>(rects.size()), ShapeSet, Unsorted);
    XSync(*d, False);
    if (!g_lastError.empty())
      return errorf("XShapeCombineRectangles(%s) failed: %s", kind, g_lastError.c_str());
    return Status::Ok();
  }

  std::mutex mu_;  // guards the private display
  Display* display_ = nullptr;
  bool hasShape_ = false;
};

}  // namespace

std::vector<Rect> EllipseScanlines(int64_t left, int64_t top, int64_t width, int64_t height) {
  std::vector<Rect> spans;
  if (width <= 0 || height <= 0) return spans;
  const double a = static_cast<double>(width) / 2.0;
  const double b = static_cast<double>(height) / 2.0;
  for (int64_t y = 0; y < height; ++y) {
    double dy = (static_cast<double>(y) + 0.5 - b) / b;
    double t = 1.0 - dy * dy;
    if (t <= 0) continue;
    double half = a * std::sqrt(t);
    auto x0 = static_cast<int64_t>(std::lround(a - half));
    auto x1 = static_cast<int64_t>(std::lround(a + half));
    if (x1 <= x0) continue;
    spans.push_back(Rect{left + x0, top + y, left + x1, top + y + 1});
  }
  return spans;
}

int ChooseMonitor(const Rect& r, const std::vector<Rect>& geometries, int primary) {
  if (geometries.empty()) return -1;
  if (r.isZero()) return primary >= 0 && primary < static_cast<int>(geometries.size()) ? primary : 0;
  int best = -1, nearest = -1;
  int64_t bestOverlap = 0;
  double bestGap = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < geometries.size(); ++i) {
    int64_t overlap = overlapArea(r, geometries[i]);
    if (overlap > bestOverlap) {
      bestOverlap = overlap;
      best = static_cast<int>(i);
    }
    double gap = gapSquared(r, geometries[i]);
    if (gap < bestGap) {
      bestGap = gap;
      nearest = static_cast<int>(i);
    }
  }
  return best >= 0 ? best : nearest;
}

std::shared_ptr<WindowPlacement> NewX11WindowPlacement() {
  return std::make_shared<X11WindowPlacement>();
}

}  // namespace calventa::platform
