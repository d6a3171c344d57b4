// In-memory doubles of every platform concern, with an injectable clock, so
// the controller runs in tests without a display.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/window_shell.h"

namespace calventa::fakes {

// Time moves only when told to; sleeping advances it.
class FakeClock : public Clock {
 public:
  explicit FakeClock(duration start = std::chrono::hours(1)) : now_(time_point{} + start) {}
  time_point now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }
  std::chrono::system_clock::time_point wallNow() const override {
    std::lock_guard lock(mu_);
    return wall_ + (now_ - time_point{});
  }
  void sleepFor(duration d) override {
    advance(d);
    if (onSleep) onSleep(d);
  }
  // Runs on the sleeping thread after time moved: lets a test act in the
  // middle of an operation's pause. Set before the controller runs.
  std::function<void(duration)> onSleep;
  void advance(duration d) {
    std::lock_guard lock(mu_);
    now_ += d;
  }

 private:
  mutable std::mutex mu_;
  time_point now_;
  std::chrono::system_clock::time_point wall_ =
      std::chrono::system_clock::from_time_t(1767225600);  // 2026-01-01
};

// Records every call; bounds follow setPosition/setSize.
class FakeWindowShell final : public platform::WindowShell {
 public:
  void show() override { record("show"); mapped_ = true; }
  void hide() override { record("hide"); mapped_ = false; }
  void setSize(int w, int h) override;
  void setPosition(int x, int y) override;
  Result<Rect> bounds() override;
  void centre() override { record("centre"); }
  void setAlwaysOnTop(bool onTop) override { record(onTop ? "topmost:on" : "topmost:off"); }
  bool mapped() override { return mapped_.load(); }
  bool focused() override { return focused_.load(); }
  void runScript(const std::string& script) override { record("script:" + script); }
  void emitEvent(const std::string& name, const nlohmann::ordered_json& arg) override;
  void quit() override { record("quit"); quitCount++; }
  void requestClose() override { record("close"); }
  void startWindowDrag() override { record("drag"); }
  void log(platform::LogLevel level, const std::string& message) override;

  std::vector<std::string> calls() const;
  std::vector<nlohmann::ordered_json> events() const;
  std::vector<std::string> logs() const;
  bool logged(const std::string& fragment) const;
  void setMapped(bool m) { mapped_ = m; }
  void setFocused(bool f) { focused_ = f; }
  std::atomic<int> quitCount{0};
  // Runs on the emitting thread before an event is recorded (set it before
  // any event can be emitted).
  std::function<void(const nlohmann::ordered_json&)> beforeEmit;

 private:
  void record(const std::string& call);
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
  std::vector<nlohmann::ordered_json> events_;
  std::vector<std::string> logs_;
  Rect bounds_;
  std::atomic<bool> mapped_{false};
  std::atomic<bool> focused_{false};
};

// A screen with one work area; the window's real bounds follow applied bounds.
class FakePlacement final : public platform::WindowPlacement {
 public:
  Rect workArea{0, 0, 1920, 1040};
  double scale = 1.0;
  Point cursor{0, 0};
  bool cursorFails = false;
  bool windowKnown = true;
  Rect windowRect;
  std::vector<std::string> regions;
  bool toolWindowFails = false;
  bool iconFails = false;
  bool boundsFail = false;  // the one-call move-and-resize fails
  bool regionFails = false;

  Result<double> CurrentWindowScale() override { return scale; }
  Result<Point> CursorPosition() override {
    std::lock_guard lock(mu);
    if (cursorFails) return Error("XQueryPointer failed: fake");
    return cursor;
  }
  Result<Rect> CurrentProcessWindowRect() override {
    std::lock_guard lock(mu);
    if (!windowKnown) return Error("visible window for current process not found");
    return windowRect;
  }
  Status RefreshCurrentWindow() override { return Status::Ok(); }
  Status ApplyCurrentWindowBounds(const Rect& r) override {
    std::lock_guard lock(mu);
    if (r.empty()) return Error("invalid bounds: " + r.str());
    if (boundsFail) return Error("gdk_window_move_resize failed: fake");
    windowRect = r;
    return Status::Ok();
  }
  Status ApplyCurrentWindowRectRegion(int64_t w, int64_t h) override {
    std::lock_guard lock(mu);
    if (regionFails) return Error("XShapeCombineRegion failed: fake");
    regions.push_back("rect " + std::to_string(w) + "x" + std::to_string(h));
    return Status::Ok();
  }
  Status ApplyCurrentWindowEllipseRegion(int64_t l, int64_t t, int64_t w, int64_t h) override {
    std::lock_guard lock(mu);
    if (regionFails) return Error("XShapeCombineRegion failed: fake");
    regions.push_back("ellipse " + std::to_string(l) + "," + std::to_string(t) + " " +
                      std::to_string(w) + "x" + std::to_string(h));
    return Status::Ok();
  }
  // With monitors set, each is {geometry, work area} and a rectangle's work
  // area is that of the monitor it overlaps most, else the nearest one, else
  // (the all-zero rectangle) the first; without, workArea alone.
  struct Monitor {
    Rect geometry;
    Rect workArea;
  };
  std::vector<Monitor> monitors;
  Result<Rect> WorkAreaForRect(const Rect& r) override;
  Result<std::vector<Rect>> MonitorRects() override {
    std::lock_guard lock(mu);
    std::vector<Rect> rects;
    for (const auto& m : monitors) rects.push_back(m.geometry);
    if (rects.empty()) rects.push_back(Rect{workArea.Left, workArea.Top, workArea.Right, workArea.Bottom + 40});
    return rects;
  }
  void SetMonitorsChangedHandler(std::function<void()> fn) override {
    std::lock_guard lock(mu);
    onMonitors = std::move(fn);
  }
  // What the backend does when the screen changes.
  void changeMonitors(std::vector<Monitor> now) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mu);
      monitors = std::move(now);
      fn = onMonitors;
    }
    if (fn) fn();
  }
  std::function<void()> onMonitors;
  Status ConfigureAsToolWindow() override {
    if (toolWindowFails) return Error("tool window: fake failure");
    return Status::Ok();
  }
  Status ApplyWindowIcon() override {
    if (iconFails) return Error("icon: fake failure");
    return Status::Ok();
  }
  std::mutex mu;
};

class FakeDesktopIcons final : public platform::DesktopIcons {
 public:
  bool visible = true;
  bool fails = false;
  std::vector<bool> setCalls;
  Result<bool> Visible() override {
    if (fails) return Error("could not locate the desktop icon window");
    return visible;
  }
  Status SetVisible(bool v) override {
    if (fails) return Error("could not locate the desktop icon window");
    setCalls.push_back(v);
    visible = v;
    return Status::Ok();
  }
};

// Probing and registering fail independently, as they can on a real desktop;
// "taken" combinations fail both.
class FakeHotkey final : public platform::GlobalHotkeyBackend {
 public:
  using Chord = platform::HotkeyChord;
  Status Register(const Chord& chord, std::shared_ptr<platform::GlobalHotkeyQueue> q) override {
    if (beforeRegister) beforeRegister(chord);
    std::lock_guard lock(mu);
    if (taken.count(chord) || registerRefused.count(chord))
      return Error("global hotkey is already in use by another application");
    queue = std::move(q);
    registered.push_back(chord);
    return Status::Ok();
  }
  Status CanRegister(const Chord& chord) override {
    std::lock_guard lock(mu);
    probes.push_back(chord);
    if (taken.count(chord) || probeRefused.count(chord))
      return Error("global hotkey is already in use by another application");
    return Status::Ok();
  }
  Status Unregister() override { return Status::Ok(); }
  platform::HotkeyReach Reach() const override { return reach; }
  // Runs at each registration before it is decided (set it before start).
  std::function<void(const Chord&)> beforeRegister;
  void press() {
    std::shared_ptr<platform::GlobalHotkeyQueue> q;
    {
      std::lock_guard lock(mu);
      q = queue;
    }
    if (q) q->tryPush({"triggered"});
  }
  std::vector<Chord> registeredCopy() {
    std::lock_guard lock(mu);
    return registered;
  }

  std::mutex mu;
  std::shared_ptr<platform::GlobalHotkeyQueue> queue;
  std::set<Chord> taken, probeRefused, registerRefused;
  std::vector<Chord> probes, registered;
  platform::HotkeyReach reach = platform::HotkeyReach::Everywhere;
};

class FakeTray final : public platform::TrayIcon {
 public:
  bool fails = false;
  std::shared_ptr<platform::TrayQueue> queue;
  std::atomic<int> stops{0};
  Status Start(const std::string&, std::shared_ptr<platform::TrayQueue> q) override {
    if (fails) return Error("tray: fake failure");
    queue = std::move(q);
    return Status::Ok();
  }
  Status Stop() override {
    stops++;
    if (queue) queue->close();
    return Status::Ok();
  }
};

class FakeFileOps final : public platform::FileOperations {
 public:
  std::vector<std::string> opened, trashed, shown;
  std::string openError;  // when set, OpenPath fails with it
  Status OpenPath(const std::string& p) override {
    std::lock_guard lock(mu);
    opened.push_back(p);
    if (!openError.empty()) return Error(openError);
    return Status::Ok();
  }
  Status ShowInFolder(const std::string& p) override {
    std::lock_guard lock(mu);
    shown.push_back(p);
    return Status::Ok();
  }
  Status MoveToTrash(const std::string& p) override {
    std::lock_guard lock(mu);
    trashed.push_back(p);
    return Status::Ok();
  }
  std::mutex mu;
};

class FakeAutostart final : public platform::Autostart {
 public:
  bool enabled = false;
  bool fails = false;
  std::string executable;
  Result<bool> IsAutoStartEnabled(const std::string&) override {
    if (fails) return Error("autostart: fake failure");
    return enabled;
  }
  Status SetAutoStartEnabled(const std::string&, const std::string& exe, bool on) override {
    if (fails) return Error("autostart: fake failure");
    executable = exe;
    enabled = on;
    return Status::Ok();
  }
};

class FakeFileIcons final : public platform::FileIcons {
 public:
  Result<std::string> IconDataURI(const std::string&, bool) override {
    return std::string("data:image/png;base64,iVBORw0KGgo=");
  }
};

class FakeShortcuts final : public platform::ShortcutReader {
 public:
  std::map<std::string, platform::ShortcutMetadata> entries;
  Result<platform::ShortcutMetadata> ResolveShortcutMetadata(const std::string& path) override {
    auto it = entries.find(path);
    if (it == entries.end()) return platform::ShortcutMetadata{};
    return it->second;
  }
};

// Pointer notices on demand: notice() is what a moving pointer or a moved
// window would send.
class FakePointerMotion final : public platform::PointerMotion {
 public:
  bool startFails = false;
  Status Start(std::function<void()> onNotice) override {
    std::lock_guard lock(mu_);
    ++starts;
    if (startFails) return Error("pointer motion: the X server has no XInput extension");
    onNotice_ = std::move(onNotice);
    return Status::Ok();
  }
  void Stop() override {
    std::lock_guard lock(mu_);
    ++stops;
    onNotice_ = nullptr;
  }
  // False when no one listens.
  bool notice() {
    std::lock_guard lock(mu_);
    if (!onNotice_) return false;
    onNotice_();
    return true;
  }
  int starts = 0;
  int stops = 0;

 private:
  std::mutex mu_;
  std::function<void()> onNotice_;
};

// Records the processes it was asked to start ("dir: argv...").
class FakeProcesses final : public platform::ProcessLauncher {
 public:
  explicit FakeProcesses(Result<std::string> path = std::string("/opt/calventa/bin/calventa"))
      : path_(std::move(path)) {}
  Result<std::string> executablePath() override { return path_; }
  Status startDetached(const std::vector<std::string>& argv, const std::string& dir) override {
    std::string line = dir + ":";
    for (const auto& a : argv) line += " " + a;
    std::lock_guard lock(mu);
    launched.push_back(line);
    return Status::Ok();
  }
  std::vector<std::string> launched;
  std::mutex mu;

 private:
  const Result<std::string> path_;
};

// No other process runs; records the windows it was asked to close.
class FakeInstances final : public platform::InstanceChannel {
 public:
  Result<platform::AcquireResult> acquire(const std::string&) override {
    return platform::AcquireResult{nullptr, true};
  }
  Result<std::string> send(const std::string&, const std::string&, std::chrono::milliseconds,
                           size_t) override {
    return Error("no running instance");
  }
  bool activateExisting(const std::string&) override { return false; }
  bool closeExisting(const std::string& windowClass) override {
    std::lock_guard lock(mu);
    closed.push_back(windowClass);
    return true;
  }
  std::vector<std::string> closed;
  std::mutex mu;
};

class FakeMemory final : public platform::MemoryTuning {
 public:
  void tuneForLowMemory() override {}
  void returnFreeMemory() override { ++trims; }
  std::atomic<int> trims{0};
};

struct FakePlatform {
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakePlacement> placement = std::make_shared<FakePlacement>();
  std::shared_ptr<FakePointerMotion> pointerMotion = std::make_shared<FakePointerMotion>();
  std::shared_ptr<FakeDesktopIcons> desktopIcons = std::make_shared<FakeDesktopIcons>();
  std::shared_ptr<FakeHotkey> hotkey = std::make_shared<FakeHotkey>();
  std::shared_ptr<FakeTray> tray = std::make_shared<FakeTray>();
  std::shared_ptr<FakeFileOps> fileOps = std::make_shared<FakeFileOps>();
  std::shared_ptr<FakeAutostart> autostart = std::make_shared<FakeAutostart>();
  std::shared_ptr<FakeFileIcons> fileIcons = std::make_shared<FakeFileIcons>();
  std::shared_ptr<FakeShortcuts> shortcuts = std::make_shared<FakeShortcuts>();
  std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
  std::shared_ptr<FakeInstances> instances = std::make_shared<FakeInstances>();
  std::shared_ptr<FakeMemory> memory = std::make_shared<FakeMemory>();

  platform::Platform bundle() const;
};

}  // namespace calventa::fakes
