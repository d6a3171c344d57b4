// How the web view paints on this machine: choices made before the web
// process starts and on its settings, for the panel's first frame.
#pragma once

#include <webkit2/webkit2.h>

namespace calventa::platform {

// Without a GPU render node GL is emulated on the CPU, where painting layers
// through it is slower than the CPU painter; the CPU painter then gets at
// least two threads. Only what the user has not chosen.
void preferCpuPaintingWithoutGpu();

// Scrolling lists are painted into the page's own layer instead of layers of
// their own (see the .cpp). Where this WebKit has no such switch, nothing.
void paintScrollersWithTheirPage(WebKitSettings* settings);

}  // namespace calventa::platform
