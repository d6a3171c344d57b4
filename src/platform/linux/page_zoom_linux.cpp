#include "platform/linux/page_zoom_linux.h"

#include <gtk/gtk.h>

namespace calventa::platform {

namespace {

constexpr const char* kBaseZoomKey = "calventa-base-zoom";

void applyZoom(WebKitWebView* view) {
  auto* base = static_cast<double*>(g_object_get_data(G_OBJECT(view), kBaseZoomKey));
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(view));
  double dpi = screen ? gdk_screen_get_resolution(screen) : -1;
  double zoom = PageZoomForResolution(base ? *base : 1.0, dpi);
  if (webkit_web_view_get_zoom_level(view) != zoom) webkit_web_view_set_zoom_level(view, zoom);
}

void onResolution(GObject*, GParamSpec*, gpointer view) {
  applyZoom(WEBKIT_WEB_VIEW(view));
}

}  // namespace

double PageZoomForResolution(double zoom, double dpi) {
  if (zoom <= 0) zoom = 1.0;
  if (dpi <= 0) return zoom;
  return zoom * 96.0 / dpi;
}

void KeepPageZoomAtWindowPixels(WebKitWebView* view, double zoom) {
  auto* base = g_new(double, 1);
  *base = zoom;
  g_object_set_data_full(G_OBJECT(view), kBaseZoomKey, base, g_free);
  applyZoom(view);
  // Desktops publish a new Xft/DPI when the user changes the text size.
  if (GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(view)))
    g_signal_connect_object(screen, "notify::resolution", G_CALLBACK(onResolution), view,
                            static_cast<GConnectFlags>(0));
}

}  // namespace calventa::platform
