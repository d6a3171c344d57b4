// Test doubles and small file helpers for the inventory tests.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fakes.h"
#include "fakes/temp_folder.h"
#include "platform/platform.h"

namespace calventa::desktop::testing {

namespace fs = std::filesystem;

// A fresh folder beside the test executable: on the build disk, where the
// trash works (it does not on tmpfs).
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "desktop-test") {
#ifdef _WIN32
    path_ = calventa::testing::makeTempFolder(prefix);
#else
    fs::path base = fs::read_symlink("/proc/self/exe").parent_path() / "test-tmp";
    fs::create_directories(base);
    std::string tmpl = (base / (prefix + "-XXXXXX")).string();
    char* made = ::mkdtemp(tmpl.data());
    path_ = made ? made : "";
#endif
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

inline std::string fixtureHome() { return std::string(CALVENTA_SOURCE_DIR) + "/tests/fixtures/desktop/home"; }

inline void copyTree(const std::string& from, const std::string& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

inline void writeFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline void setMtime(const std::string& path, int64_t unixSeconds, long nanos = 0) {
#ifdef _WIN32
  // Folders too, which the C runtime's utime refuses.
  HANDLE h = CreateFileW(fs::path(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  int64_t ticks = unixSeconds * 10000000 + nanos / 100 + 116444736000000000LL;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SetFileTime(h, nullptr, &ft, &ft);
  CloseHandle(h);
#else
  struct timespec times[2] = {{static_cast<time_t>(unixSeconds), nanos},
                              {static_cast<time_t>(unixSeconds), nanos}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
#endif
}

// Only for what GLib reads from the process itself (LANGUAGE for localised
// keys, PATH for programs): everything of ours takes an Environment instead.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    put(name, value);
  }
  ~EnvGuard() { put(name_.c_str(), had_ ? old_.c_str() : nullptr); }

 private:
  static void put(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
#endif
  }

  std::string name_, old_;
  bool had_ = false;
};

// The shared fake clock, starting at 09:05:07 so labels are predictable.
class FakeClock final : public fakes::FakeClock {
 public:
  FakeClock()
      : fakes::FakeClock(std::chrono::hours(9) + std::chrono::minutes(5) + std::chrono::seconds(7)) {}
};

// Delivers events at scripted times of a fake clock; waiting advances it.
class ScriptedWatcher final : public platform::FolderWatcher {
 public:
  struct Scheduled {
    Clock::time_point at;
    platform::FolderEvent event;
  };
  ScriptedWatcher(std::shared_ptr<FakeClock> clock, std::vector<Scheduled> script)
      : clock_(std::move(clock)), script_(script.begin(), script.end()) {}

  Status Add(const std::string& folder) override {
    if (!failAdd.empty() && folder == failAdd) return Error("no such watch");
    added.push_back(folder);
    return Status::Ok();
  }
  Result<std::optional<platform::FolderEvent>> Next(std::chrono::milliseconds timeout) override {
    if (*closed) return Error("closed");
    auto now = clock_->now();
    if (!script_.empty() && script_.front().at <= now + timeout) {
      if (script_.front().at > now) clock_->advance(script_.front().at - now);
      auto ev = script_.front().event;
      script_.pop_front();
      return std::optional<platform::FolderEvent>(ev);
    }
    if (script_.empty() && endWhenDone) return Error("script ended");
    clock_->advance(timeout);
    // Simulated time passes quickly, but not in a busy loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::optional<platform::FolderEvent>();
  }
  Status Close() override {
    *closed = true;
    return Status::Ok();
  }

  std::vector<std::string> added;
  std::string failAdd;
  // Shared, so a test can still read it after the service freed the watcher.
  std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
  bool endWhenDone = false;

 private:
  std::shared_ptr<FakeClock> clock_;
  std::deque<Scheduled> script_;
};

// Icons made up from the path; counts extractions per path.
class CountingIcons final : public platform::FileIcons {
 public:
  Result<std::string> IconDataURI(const std::string& path, bool isDirectory) override {
    std::lock_guard lock(mu);
    ++calls[path];
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    if (failing.count(path)) return Error("no icon");
    return std::string("data:image/png;base64,") + (isDirectory ? "dir:" : "file:") + path;
  }
  int count(const std::string& path) {
    std::lock_guard lock(mu);
    return calls[path];
  }
  int total() {
    std::lock_guard lock(mu);
    int n = 0;
    for (auto& [p, c] : calls) n += c;
    return n;
  }
  std::mutex mu;
  std::map<std::string, int> calls;
  std::set<std::string> failing;
  std::chrono::milliseconds delay{0};
};

// The real reader of this platform, counting reads per path.
class CountingReader final : public platform::ShortcutReader {
 public:
  explicit CountingReader(std::shared_ptr<platform::ShortcutReader> real) : real_(std::move(real)) {}
  Result<platform::ShortcutMetadata> ResolveShortcutMetadata(const std::string& path) override {
    bump(path);
    return real_->ResolveShortcutMetadata(path);
  }
  Result<platform::DesktopEntry> ReadDesktopEntry(const std::string& path) override {
    bump(path);
    return real_->ReadDesktopEntry(path);
  }
  int count(const std::string& path) {
    std::lock_guard lock(mu_);
    return calls_[path];
  }

 private:
  void bump(const std::string& path) {
    std::lock_guard lock(mu_);
    ++calls_[path];
  }
  std::shared_ptr<platform::ShortcutReader> real_;
  std::mutex mu_;
  std::map<std::string, int> calls_;
};

class FakeFileOps final : public platform::FileOperations {
 public:
  Status OpenPath(const std::string& path) override {
    std::lock_guard lock(mu);
    opened.push_back(path);
    return Status::Ok();
  }
  Status ShowInFolder(const std::string& path) override {
    std::lock_guard lock(mu);
    shown.push_back(path);
    return Status::Ok();
  }
  Status MoveToTrash(const std::string& path) override {
    std::lock_guard lock(mu);
    trashed.push_back(path);
    if (!trashError.empty()) return Error(trashError);
    std::error_code ec;
    fs::rename(path, path + ".trashed", ec);
    return Status::Ok();
  }
  std::mutex mu;
  std::vector<std::string> opened;
  std::vector<std::string> trashed;
  std::vector<std::string> shown;
  std::string trashError;
};

}  // namespace calventa::desktop::testing
