#include "app/desktop_icons_guard.h"

#include <nlohmann/json.hpp>

#include <ctime>

#include "common/civil_time.h"
#include "common/debug_log.h"
#include "common/strings.h"

namespace calventa::app {

namespace {

struct Marker {
  platform::ProcessOwner owner;
  std::string setting;
};

Result<Marker> parseMarker(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("pid") || !j["pid"].is_number_integer() ||
      !j.contains("setting") || !j["setting"].is_string())
    return Error("malformed desktop icons marker");
  Marker m;
  m.owner.pid = j["pid"].get<int64_t>();
  if (j.contains("instance") && j["instance"].is_string()) m.owner.instance = j["instance"];
  m.setting = j["setting"];
  return m;
}

std::string utcText(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm = utcCalendar(secs);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

DesktopIconsGuard::DesktopIconsGuard(std::shared_ptr<platform::DesktopIcons> icons,
                                     std::shared_ptr<platform::OwnerMarker> marker,
                                     std::shared_ptr<Clock> clock)
    : icons_(std::move(icons)), marker_(std::move(marker)), clock_(std::move(clock)) {}

Status DesktopIconsGuard::RecoverAbandoned(bool willHide) {
  std::lock_guard lock(mu_);
  if (!marker_) return Status::Ok();
  auto loaded = marker_->Load();
  if (!loaded) {
    blocked_ = true;
    return loaded.error().wrap("desktop icons marker unreadable");
  }
  if (!loaded->has_value()) return Status::Ok();
  auto m = parseMarker(**loaded);
  if (!m) {
    // Nothing in it can be put back; keeping it would only block hiding for good.
    (void)marker_->Remove();
    return m.error();
  }
  platform::ProcessOwner self = marker_->Self();
  bool ours = m->owner.pid == self.pid && m->owner.instance == self.instance;
  if (!ours && marker_->Alive(m->owner)) {
    blocked_ = true;  // another live process hid them and will put them back
    return Status::Ok();
  }
  if (!icons_) {
    blocked_ = true;
    return Error("failed to restore desktop icons left hidden by an ended process: no controller");
  }
  if (willHide && takeOver(m->setting, m->owner.pid)) return Status::Ok();
  Status st = icons_->RestoreSetting(m->setting);
  if (!st) {
    blocked_ = true;
    return st.error().wrap("failed to restore desktop icons left hidden by an ended process");
  }
  debugPrintf("desktop icons restored for ended process %lld", static_cast<long long>(m->owner.pid));
  Status removed = marker_->Remove();
  if (!removed) {
    blocked_ = true;
    return removed.error().wrap("remove desktop icons marker");
  }
  return Status::Ok();
}

bool DesktopIconsGuard::takeOver(const std::string& setting, int64_t endedPid) {
  auto visible = icons_->Visible();
  if (!visible) return false;  // put back as usual, which reports what fails
  // The marker names this process first: a crash from here on still finds it.
  if (!writeMarker(setting)) return false;
  if (*visible) {
    if (Status st = icons_->SetVisible(false); !st) {
      // Nothing changed: the next start (or this one, below) puts it back.
      return false;
    }
  }
  hidBySession_ = true;
  savedSetting_ = setting;
  debugPrintf("desktop icons left hidden by ended process %lld: kept hidden, its setting taken over",
              static_cast<long long>(endedPid));
  return true;
}

Result<bool> DesktopIconsGuard::Visible() {
  if (!icons_) return Error("desktop icons: no controller");
  return icons_->Visible();
}

DesktopIconsGuard::HideOutcome DesktopIconsGuard::HideForSession() {
  std::lock_guard lock(mu_);
  HideOutcome out;
  if (!icons_) {
    out.warning = "desktop icon snapshot unavailable: no controller";
    return out;
  }
  auto visible = icons_->Visible();
  if (!visible) {
    out.warning = "desktop icon snapshot unavailable: " + visible.message();
    return out;
  }
  if (!*visible) return out;
  if (blocked_) {
    out.error = "failed to hide desktop icons: an earlier setting is still to be put back";
    return out;
  }
  auto setting = icons_->CurrentSetting();
  if (!setting) {
    out.error = "failed to hide desktop icons: " + setting.message();
    return out;
  }
  // The marker comes first: a crash right after hiding must still find it.
  if (Status st = writeMarker(*setting); !st) {
    out.error = "failed to hide desktop icons: " + st.message();
    return out;
  }
  if (Status st = icons_->SetVisible(false); !st) {
    if (marker_) (void)marker_->Remove();
    out.error = "failed to hide desktop icons: " + st.message();
    return out;
  }
  hidBySession_ = true;
  savedSetting_ = *setting;
  out.hid = true;
  return out;
}

Result<bool> DesktopIconsGuard::Toggle() {
  std::lock_guard lock(mu_);
  if (!icons_) return Error("desktop icons: no controller");
  auto visible = icons_->Visible();
  if (!visible) return visible.error();
  bool next = !*visible;
  if (Status st = icons_->SetVisible(next); !st) return st.error();
  return next;
}

bool DesktopIconsGuard::ShouldRestore() {
  std::lock_guard lock(mu_);
  return hidBySession_;
}

Status DesktopIconsGuard::RestoreAtExit() {
  std::lock_guard lock(mu_);
  if (!hidBySession_) return Status::Ok();
  if (!icons_) return Error("desktop icons: no controller");
  if (Status st = icons_->RestoreSetting(savedSetting_); !st) return st;
  hidBySession_ = false;
  if (marker_) {
    if (Status st = marker_->Remove(); !st) return st.error().wrap("remove desktop icons marker");
  }
  return Status::Ok();
}

Status DesktopIconsGuard::writeMarker(const std::string& setting) {
  // Only a controller built without one (tests, tools) hides without a marker.
  if (!marker_) return Status::Ok();
  platform::ProcessOwner self = marker_->Self();
  nlohmann::ordered_json j;
  j["pid"] = self.pid;
  j["instance"] = self.instance;
  j["setting"] = setting;
  if (clock_) j["hiddenAt"] = utcText(clock_->wallNow());
  return marker_->Save(j.dump(2));
}

}  // namespace calventa::app
