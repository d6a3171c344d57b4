// The page's CSS pixels kept equal to the window's logical pixels.
#pragma once

#include <webkit2/webkit2.h>

namespace calventa::platform {

// WebKitGTK zooms pages by the font resolution (Xft/DPI, GDK_DPI_SCALE)
// over 96; the window's geometry does not follow it, so a page zoomed that
// way draws outside the shape it was laid out for. Applies zoom divided by
// that factor now and again whenever the resolution changes.
void KeepPageZoomAtWindowPixels(WebKitWebView* view, double zoom);

// zoom / (dpi / 96); an unknown resolution (0 or less) counts as 96.
double PageZoomForResolution(double zoom, double dpi);

}  // namespace calventa::platform
