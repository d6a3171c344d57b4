#include "app/desktop_icons_control.h"

#include "app/shell_link.h"
#include "common/debug_log.h"
#include "common/strings.h"

namespace calventa::app {

void DesktopIconsControl::captureBaseline(bool willHide) {
  // Icons an ended process hid (and could not put back) come back first.
  if (Status st = guard_.RecoverAbandoned(willHide); !st) link_.error(st.message());
  auto visible = guard_.Visible();
  if (!visible) {
    std::string line = strprintf("desktop icon baseline unavailable: %s", visible.message().c_str());
    link_.warn(line);
    // Warnings stay below the shell logger's threshold; "not supported on
    // this desktop" is something a user looking into the log needs to read.
    debugPrintf("%s", line.c_str());
    return;
  }
  std::lock_guard lock(mu_);
  hidden_ = !*visible;
}

void DesktopIconsControl::ensureHidden() {
  auto out = guard_.HideForSession();
  if (!out.warning.empty()) link_.warn(out.warning);
  if (!out.error.empty()) link_.error(out.error);
  if (!out.warning.empty() || !out.error.empty()) return;
  std::lock_guard lock(mu_);
  hidden_ = true;
}

Status DesktopIconsControl::toggle() {
  auto visible = guard_.Toggle();
  if (!visible) return visible.error();
  std::lock_guard lock(mu_);
  hidden_ = !*visible;
  return Status::Ok();
}

void DesktopIconsControl::restore() {
  if (!guard_.ShouldRestore()) return;
  Status st = guard_.RestoreAtExit();
  if (!st) link_.error(strprintf("failed to restore desktop icons: %s", st.message().c_str()));
}

bool DesktopIconsControl::hidden() {
  auto visible = guard_.Visible();
  std::lock_guard lock(mu_);
  note_ = visible ? std::string() : visible.message();
  if (visible) hidden_ = !*visible;
  return hidden_;
}

std::string DesktopIconsControl::note() {
  std::lock_guard lock(mu_);
  return note_;
}

}  // namespace calventa::app
