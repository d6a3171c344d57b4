// Where the orb sits by default and where the panel shell goes beside it.
// Pure geometry over a work-area lookup, shared by every backend.
#pragma once

#include <functional>
#include <string>

#include "common/rect.h"
#include "common/result.h"
#include "app/view_types.h"

namespace calventa::app {

// The work area of the monitor for a rectangle (all-zero: the primary monitor).
using WorkAreaLookup = std::function<Result<Rect>(const Rect&)>;

Result<Rect> CalculateDefaultOrbRect(const WorkAreaLookup& workArea, int64_t w, int64_t h,
                                     int64_t margin);

struct PanelShellLayout {
  Rect shell;
  Placement placement = Placement::Left;
  int64_t orbOffsetY = 0;
};

Result<PanelShellLayout> CalculatePanelShellLayout(const WorkAreaLookup& workArea,
                                                   const Rect& anchor, int64_t orbW, int64_t orbH,
                                                   int64_t panelW, int64_t panelH, int64_t gap,
                                                   int64_t pad, int64_t margin);

}  // namespace calventa::app
