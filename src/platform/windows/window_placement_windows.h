// Window placement on Windows: the process's own visible top-level window,
// its DPI, GDI regions, monitor work areas and the tool-window styles.
#pragma once

#include <memory>
#include <string>

#include "platform/window_placement.h"

namespace calventa::platform {

std::shared_ptr<WindowPlacement> MakeWindowsWindowPlacement();

// Asks for per-monitor DPI awareness (V2, else V1) before any window exists;
// a refusal is no failure: the text says what the process runs with instead.
std::string EnableWindowsDpiAwareness();

}  // namespace calventa::platform
