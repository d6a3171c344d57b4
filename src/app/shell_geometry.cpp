#include "app/shell_geometry.h"

#include <algorithm>

namespace calventa::app {

Result<Rect> CalculateDefaultOrbRect(const WorkAreaLookup& workArea, int64_t w, int64_t h,
                                     int64_t margin) {
  auto wa = workArea(Rect{});
  if (!wa) return wa.error();
  Rect r;
  r.Left = wa->Right - margin - w;
  r.Right = wa->Right - margin;
  r.Top = wa->Top + (wa->height() - h) / 2;
  r.Bottom = r.Top + h;
  return r;
}

Result<PanelShellLayout> CalculatePanelShellLayout(const WorkAreaLookup& workArea,
                                                   const Rect& anchor, int64_t orbW, int64_t orbH,
                                                   int64_t panelW, int64_t panelH, int64_t gap,
                                                   int64_t pad, int64_t margin) {
  auto waResult = workArea(anchor);
  if (!waResult) return waResult.error();
  const Rect wa = *waResult;
  const int64_t spaceRight = wa.Right - anchor.Right - margin;
  const int64_t spaceLeft = anchor.Left - wa.Left - margin;
  const int64_t need = panelW + gap;

  Placement placement;
  if (spaceRight >= need && spaceLeft >= pad && spaceRight >= spaceLeft) {
    placement = Placement::Right;
  } else if (spaceLeft >= need && spaceRight >= pad) {
    placement = Placement::Left;
  } else if (spaceRight > spaceLeft) {
    placement = Placement::Right;
  } else {
    placement = Placement::Left;
  }

  Rect shell;
  shell.Top = anchor.Top + (orbH - panelH) / 2;
  shell.Bottom = shell.Top + panelH;
  auto placeHorizontally = [&](Placement side) {
    placement = side;
    if (side == Placement::Left) {
      shell.Left = anchor.Right - orbW - gap - panelW;
      shell.Right = anchor.Right + pad;
    } else {
      shell.Left = anchor.Left - pad;
      shell.Right = anchor.Left + orbW + gap + panelW;
    }
  };
  placeHorizontally(placement);
  if (shell.Left < wa.Left + margin) placeHorizontally(Placement::Right);
  if (shell.Right > wa.Right - margin) placeHorizontally(Placement::Left);

  // The panel and the orb still past an edge of the work area (the inset
  // beyond the orb may be): the side that needs the shorter shift, then the
  // shift, to the margin when they fit between the margins.
  auto bodyLeft = [&] { return shell.Left + (placement == Placement::Right ? pad : 0); };
  auto bodyRight = [&] { return shell.Right - (placement == Placement::Left ? pad : 0); };
  auto overflow = [&] {
    return std::max<int64_t>(0, wa.Left - bodyLeft()) + std::max<int64_t>(0, bodyRight() - wa.Right);
  };
  if (int64_t here = overflow(); here > 0) {
    Placement current = placement;
    placeHorizontally(current == Placement::Left ? Placement::Right : Placement::Left);
    if (overflow() >= here) placeHorizontally(current);
    int64_t lo = wa.Left + margin, hi = wa.Right - margin;
    if (bodyRight() - bodyLeft() > hi - lo) {
      lo = wa.Left;
      hi = wa.Right;
    }
    int64_t dx = 0;
    if (bodyRight() > hi) dx = hi - bodyRight();
    if (bodyLeft() + dx < lo) dx = lo - bodyLeft();
    shell.Left += dx;
    shell.Right += dx;
  }

  // A shell that fits the work area but not between the margins uses the
  // margins too; one taller than the work area keeps the bottom margin.
  int64_t top = wa.Top + margin, bottom = wa.Bottom - margin;
  if (shell.height() > bottom - top && shell.height() <= wa.height()) {
    top = wa.Top;
    bottom = wa.Bottom;
  }
  if (shell.Top < top) {
    int64_t dy = top - shell.Top;
    shell.Top += dy;
    shell.Bottom += dy;
  }
  if (shell.Bottom > bottom) {
    int64_t dy = shell.Bottom - bottom;
    shell.Top -= dy;
    shell.Bottom -= dy;
  }
  return PanelShellLayout{shell, placement, anchor.Top - shell.Top};
}

bool OffWorkArea(const Rect& r, const Rect& wa) {
  int64_t cx = r.Left + r.width() / 2, cy = r.Top + r.height() / 2;
  return cx < wa.Left || cx >= wa.Right || cy < wa.Top || cy >= wa.Bottom;
}

Rect MoveInside(const Rect& r, const Rect& wa) {
  auto shift = [](int64_t lo, int64_t hi, int64_t areaLo, int64_t areaHi) -> int64_t {
    if (hi > areaHi) return std::max(areaLo - lo, areaHi - hi);  // never past areaLo
    if (lo < areaLo) return areaLo - lo;
    return 0;
  };
  int64_t dx = shift(r.Left, r.Right, wa.Left, wa.Right);
  int64_t dy = shift(r.Top, r.Bottom, wa.Top, wa.Bottom);
  return Rect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

}  // namespace calventa::app
