#include "fakes/fakes.h"

#include <algorithm>

namespace calventa::fakes {

void FakeWindowShell::record(const std::string& call) {
  std::lock_guard lock(mu_);
  calls_.push_back(call);
}

void FakeWindowShell::setSize(int w, int h) {
  std::lock_guard lock(mu_);
  calls_.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
  bounds_.Right = bounds_.Left + w;
  bounds_.Bottom = bounds_.Top + h;
}

void FakeWindowShell::setPosition(int x, int y) {
  std::lock_guard lock(mu_);
  calls_.push_back("position " + std::to_string(x) + "," + std::to_string(y));
  int64_t w = bounds_.width(), h = bounds_.height();
  bounds_ = Rect{x, y, x + w, y + h};
}

Result<Rect> FakeWindowShell::bounds() {
  std::lock_guard lock(mu_);
  return bounds_;
}

void FakeWindowShell::emitEvent(const std::string& name, const nlohmann::ordered_json& arg) {
  if (beforeEmit) beforeEmit(arg);
  std::lock_guard lock(mu_);
  calls_.push_back("event:" + name);
  events_.push_back(arg);
}

void FakeWindowShell::log(platform::LogLevel, const std::string& message) {
  std::lock_guard lock(mu_);
  logs_.push_back(message);
}

std::vector<std::string> FakeWindowShell::calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<nlohmann::ordered_json> FakeWindowShell::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

std::vector<std::string> FakeWindowShell::logs() const {
  std::lock_guard lock(mu_);
  return logs_;
}

bool FakeWindowShell::logged(const std::string& fragment) const {
  for (const auto& l : logs())
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

platform::Platform FakePlatform::bundle() const {
  platform::Platform p;
  p.clock = clock;
  p.placement = placement;
  p.pointerMotion = pointerMotion;
  p.desktopIcons = desktopIcons;
  p.hotkey = hotkey;
  p.tray = tray;
  p.fileIcons = fileIcons;
  p.shortcuts = shortcuts;
  p.fileOps = fileOps;
  p.autostart = autostart;
  p.processes = processes;
  p.instances = instances;
  p.memory = memory;
  p.makeFolderWatcher = []() -> Result<std::unique_ptr<platform::FolderWatcher>> {
    return Error("folder watching: fake has none");
  };
  return p;
}

Result<Rect> FakePlacement::WorkAreaForRect(const Rect& r) {
  std::lock_guard lock(mu);
  if (monitors.empty()) return workArea;
  if (r.isZero()) return monitors.front().workArea;
  auto overlap = [&r](const Rect& g) {
    int64_t w = std::min(r.Right, g.Right) - std::max(r.Left, g.Left);
    int64_t h = std::min(r.Bottom, g.Bottom) - std::max(r.Top, g.Top);
    return w > 0 && h > 0 ? w * h : 0;
  };
  auto gap = [&r](const Rect& g) {
    int64_t dx = std::max<int64_t>({0, g.Left - r.Right, r.Left - g.Right});
    int64_t dy = std::max<int64_t>({0, g.Top - r.Bottom, r.Top - g.Bottom});
    return dx * dx + dy * dy;
  };
  const Monitor* best = nullptr;
  for (const auto& m : monitors)
    if (overlap(m.geometry) > 0 && (!best || overlap(m.geometry) > overlap(best->geometry))) best = &m;
  if (!best)
    for (const auto& m : monitors)
      if (!best || gap(m.geometry) < gap(best->geometry)) best = &m;
  return best->workArea;
}

}  // namespace calventa::fakes
