// Window placement on X11: the shell's own GtkWindow, X Shape regions, GDK
// work areas, and cursor and bounds read on a private Display.
#pragma once

#include <memory>
#include <vector>

#include "common/rect.h"
#include "platform/window_placement.h"

namespace calventa::platform {

std::shared_ptr<WindowPlacement> NewX11WindowPlacement();

// The ellipse inscribed in (left, top, width, height) as one span per scan
// line, each one pixel high: what the orb's shape is made of.
std::vector<Rect> EllipseScanlines(int64_t left, int64_t top, int64_t width, int64_t height);

// Which monitor a rectangle belongs to: the all-zero rectangle the primary
// one, else the one it overlaps most, else the nearest. Geometries in screen
// pixels; -1 when there is none.
int ChooseMonitor(const Rect& r, const std::vector<Rect>& geometries, int primary);

}  // namespace calventa::platform
