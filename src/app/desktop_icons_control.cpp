#include "app/desktop_icons_control.h"

#include "app/shell_link.h"
#include "common/strings.h"

namespace calventa::app {

void DesktopIconsControl::captureBaseline() {
  if (!icons_) return;
  auto visible = icons_->Visible();
  if (!visible) {
    link_.warn(strprintf("desktop icon baseline unavailable: %s", visible.message().c_str()));
    return;
  }
  std::lock_guard lock(mu_);
  hidden_ = !*visible;
  restoreAtExit_ = false;
}

void DesktopIconsControl::ensureHidden() {
  if (!icons_) return;
  auto visible = icons_->Visible();
  if (!visible) {
    link_.warn(strprintf("desktop icon snapshot unavailable: %s", visible.message().c_str()));
    return;
  }
  bool hid = false;
  if (*visible) {
    Status st = icons_->SetVisible(false);
    if (!st) {
      link_.error(strprintf("failed to hide desktop icons: %s", st.message().c_str()));
      return;
    }
    hid = true;
  }
  std::lock_guard lock(mu_);
  hidden_ = true;
  restoreAtExit_ = hid;
}

Status DesktopIconsControl::toggle() {
  if (!icons_) return Error("desktop icons: no controller");
  auto visible = icons_->Visible();
  if (!visible) return visible.error();
  bool next = !*visible;
  Status st = icons_->SetVisible(next);
  if (!st) return st;
  std::lock_guard lock(mu_);
  hidden_ = !next;
  return Status::Ok();
}

void DesktopIconsControl::restore() {
  {
    std::lock_guard lock(mu_);
    if (!restoreAtExit_) return;
  }
  Status st = icons_ ? icons_->SetVisible(true) : Status(Error("no desktop icons controller"));
  if (!st) link_.error(strprintf("failed to restore desktop icons: %s", st.message().c_str()));
}

bool DesktopIconsControl::hidden() const {
  std::lock_guard lock(mu_);
  return hidden_;
}

}  // namespace calventa::app
