#include "app/shell_geometry.h"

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

  if (shell.Top < wa.Top + margin) {
    int64_t dy = wa.Top + margin - shell.Top;
    shell.Top += dy;
    shell.Bottom += dy;
  }
  if (shell.Bottom > wa.Bottom - margin) {
    int64_t dy = shell.Bottom - (wa.Bottom - margin);
    shell.Top -= dy;
    shell.Bottom -= dy;
  }
  return PanelShellLayout{shell, placement, anchor.Top - shell.Top};
}

}  // namespace calventa::app
