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

// The shell goes beside the orb on the side with room and is then kept inside
// the work area on both axes. Vertically it keeps the margins where it fits
// between them and the orb keeps its screen place (its offset in the shell
// changes); a shell taller than the work area is aligned to the bottom
// margin. Horizontally the orb sits at a fixed offset in the shell, so when
// the panel or the orb is still past an edge the side needing the shorter
// shift is taken and the shell moves, orb and all, to the margin (to the work
// area's edge when they are wider than the room between the margins).
Result<PanelShellLayout> CalculatePanelShellLayout(const WorkAreaLookup& workArea,
                                                   const Rect& anchor, int64_t orbW, int64_t orbH,
                                                   int64_t panelW, int64_t panelH, int64_t gap,
                                                   int64_t pad, int64_t margin);

// Whether r belongs somewhere else than wa: its centre lies outside it (an
// orb left on a monitor that went away). An orb across two monitors has its
// centre on one of them and stays.
bool OffWorkArea(const Rect& r, const Rect& wa);

// r moved the least distance that puts it inside wa; a side larger than wa
// is aligned to wa's left or top.
Rect MoveInside(const Rect& r, const Rect& wa);

}  // namespace calventa::app
