#include "fakes/fakes.h"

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
  p.makeFolderWatcher = []() -> Result<std::unique_ptr<platform::FolderWatcher>> {
    return Error("folder watching: fake has none");
  };
  return p;
}

}  // namespace calventa::fakes
