#include "platform/linux/web_paint_linux.h"

#include <thread>

#include "common/debug_log.h"

namespace calventa::platform {

void preferCpuPaintingWithoutGpu() {
  GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
  bool renderNode = false;
  if (dri) {
    while (const char* name = g_dir_read_name(dri))
      if (g_str_has_prefix(name, "renderD")) renderNode = true;
    g_dir_close(dri);
  }
  if (renderNode) return;
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  // WebKit paints on half the cores: one thread on two, and a new view's
  // first frame waits on it while the other core idles (about 10 ms of the
  // panel's first frame with 2,300 items).
  unsigned cores = std::thread::hardware_concurrency();
  if (cores >= 2 && cores / 2 < 2) g_setenv("WEBKIT_SKIA_CPU_PAINTING_THREADS", "2", FALSE);
}

// The panel is drawn at design size and scaled down as a whole. A list that
// scrolls in a layer of its own makes that scaled canvas a layer too, and a
// layer is painted at its design size: four to five times the window's
// pixels to paint and then to shrink on every frame. Painted with the page,
// the canvas is drawn at the window's size; a scroll repaints the list's
// visible part instead of moving a layer, which the lists here afford.
// Measured from a hotkey press to the panel's first frame in software GL:
// 120 to 80 ms on an empty desktop, 275 to 137 ms with 2,300 items.
void paintScrollersWithTheirPage(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0, n = webkit_feature_list_get_length(features); i < n; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "AsyncOverflowScrolling") != 0) continue;
    webkit_settings_set_feature_enabled(settings, feature, FALSE);
    webkit_feature_list_unref(features);
    return;
  }
  webkit_feature_list_unref(features);
  debugPrintf("web view: no AsyncOverflowScrolling feature; scrolling lists keep their own layers");
}

}  // namespace calventa::platform
