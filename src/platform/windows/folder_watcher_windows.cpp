// Folder watching with ReadDirectoryChangesW: the direct entries of each
// added folder, one overlapped read per folder always pending.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "common/strings.h"
#include "platform/windows/folder_watcher_windows.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

using win::Handle;

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
// One wait covers at most 64 handles; one of them is the wake event.
constexpr size_t kMaxFolders = MAXIMUM_WAIT_OBJECTS - 1;

// One watched folder. While a read is pending the system writes into ov and buf, so a Watch must
// neither move nor be freed then; that is why the watcher keeps each behind a unique_ptr.
struct Watch {
  std::string folder;
  Handle dir;
  Handle event;
  OVERLAPPED ov{};
  // Below 64 KiB, the limit for folders on a network share.
  alignas(DWORD) BYTE buf[32768];

  // Starts the next read, for direct entries only (the FALSE). The event is manual-reset, so it is
  // cleared first; otherwise the next wait would return at once for the old completion. On false,
  // GetLastError() still tells why.
  bool arm() {
    ov = OVERLAPPED{};
    ov.hEvent = event.get();
    ResetEvent(event.get());
    return ReadDirectoryChangesW(dir.get(), buf, sizeof buf, FALSE, kFilter, nullptr, &ov, nullptr);
  }
  // Cancelling only asks for the read to stop, so this waits until it has really ended and buf is
  // no longer written to. ERROR_NOT_FOUND means no read was pending, so there is nothing to wait
  // for.
  void cancel() {
    DWORD n = 0;
    if (CancelIoEx(dir.get(), &ov) || GetLastError() != ERROR_NOT_FOUND)
      GetOverlappedResult(dir.get(), &ov, &n, TRUE);
  }
};

// mu_ guards watches_, pending_ and wake_, and Next() holds it through its whole wait, so Add()
// blocks until that wait ends. closing_ is atomic because Close() sets it before taking mu_.
class WindowsFolderWatcher final : public FolderWatcher {
 public:
  explicit WindowsFolderWatcher(Handle wake) : wake_(std::move(wake)) {}
  ~WindowsFolderWatcher() override { (void)Close(); }

  Status Add(const std::string& folder) override {
    std::lock_guard lock(mu_);
    if (closing_ || !wake_.valid()) return Error("watcher is closed");
    if (watches_.size() >= kMaxFolders) return errorf("watch %s: too many folders", folder.c_str());
    auto w = std::make_unique<Watch>();
    w->folder = folder;
    // Sharing everything: the user may still rename or remove the folder.
    w->dir = Handle(CreateFileW(win::wide(folder).c_str(), FILE_LIST_DIRECTORY,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!w->dir.valid())
      return errorf("watch %s: %s", folder.c_str(), win::errorText(GetLastError()).c_str());
    w->event = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!w->event.valid() || !w->arm())
      return errorf("ReadDirectoryChangesW %s failed: %s", folder.c_str(),
                    win::errorText(GetLastError()).c_str());
    // Added only once its read is pending, so a folder that failed leaves nothing behind.
    watches_.push_back(std::move(w));
    return Status::Ok();
  }

  Result<std::optional<FolderEvent>> Next(std::chrono::milliseconds timeout) override {
    std::lock_guard lock(mu_);
    if (closing_ || !wake_.valid()) return Error("watcher is closed");
    // One read can bring several changes; the rest are handed out one per call before any new
    // wait.
    if (!pending_.empty()) return popPending();
    std::vector<HANDLE> events;
    // Same order as watches_, with the wake event last: for two folders, results 0 and 1 are
    // folders and 2 is the wake event.
    for (const auto& w : watches_) events.push_back(w->event.get());
    events.push_back(wake_.get());
    // A negative timeout becomes 0, and the upper bound stays below INFINITE, so the wait always
    // ends.
    DWORD ms = static_cast<DWORD>(std::clamp<int64_t>(timeout.count(), 0, 0x7ffffffe));
    DWORD r = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, ms);
    if (r == WAIT_TIMEOUT) return std::optional<FolderEvent>();
    if (r == WAIT_FAILED) return errorf("wait for folder changes: %s", win::errorText(GetLastError()).c_str());
    size_t i = r - WAIT_OBJECT_0;
    if (closing_ || i >= watches_.size()) return Error("watcher is closed");
    collect(i);
    if (pending_.empty()) return std::optional<FolderEvent>();
    return popPending();
  }

  Status Close() override {
    if (closing_.exchange(true)) return Status::Ok();
    // Signalled before taking mu_: a Next() in its wait holds the mutex, and Close() would
    // otherwise sit out the full timeout.
    if (wake_.valid()) SetEvent(wake_.get());
    std::lock_guard lock(mu_);
    // Each read must have ended before clear() frees its buffer.
    for (auto& w : watches_) w->cancel();
    watches_.clear();
    wake_.reset();
    return Status::Ok();
  }

 private:
  void collect(size_t i) {
    Watch& w = *watches_[i];
    DWORD n = 0;
    if (!GetOverlappedResult(w.dir.get(), &w.ov, &n, FALSE)) {
      DWORD err = GetLastError();
      if (err == ERROR_NOTIFY_ENUM_DIR) {
        // An empty path with true asks for a rescan, as the single changes are lost; the folder
        // stays watched if the read can be started again.
        pending_.push_back(FolderEvent{std::string(), true});
        if (w.arm()) return;
      }
      // The folder itself went away (or the read cannot go on): said once, then dropped.
      pending_.push_back(FolderEvent{w.folder, false});
      // This destroys the Watch that w refers to, so w must not be used afterwards.
      watches_.erase(watches_.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
    if (n == 0) {
      // More changes than the buffer held: the caller rescans.
      pending_.push_back(FolderEvent{std::string(), true});
    } else {
      for (DWORD off = 0;;) {
        auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(w.buf + off);
        // FileNameLength counts bytes and the name has no closing NUL: 10 bytes are 5 characters.
        std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
        std::replace(name.begin(), name.end(), L'\\', L'/');
        pending_.push_back(FolderEvent{w.folder + "/" + win::narrow(name), false});
        if (info->NextEntryOffset == 0 || off + info->NextEntryOffset >= n) break;
        off += info->NextEntryOffset;
      }
    }
    // Only after the records are parsed, because the new read reuses buf.
    if (!w.arm()) {
      pending_.push_back(FolderEvent{w.folder, false});
      watches_.erase(watches_.begin() + static_cast<ptrdiff_t>(i));
    }
  }

  std::optional<FolderEvent> popPending() {
    FolderEvent ev = std::move(pending_.front());
    pending_.pop_front();
    return ev;
  }

  std::mutex mu_;
  std::atomic<bool> closing_{false};
  Handle wake_;
  std::vector<std::unique_ptr<Watch>> watches_;
  std::deque<FolderEvent> pending_;
};

}  // namespace

Result<std::unique_ptr<FolderWatcher>> NewWindowsFolderWatcher() {
  // Manual-reset, so once Close() sets it, it stays signalled.
  Handle wake(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!wake.valid()) return errorf("CreateEvent failed: %s", win::errorText(GetLastError()).c_str());
  return std::unique_ptr<FolderWatcher>(std::make_unique<WindowsFolderWatcher>(std::move(wake)));
}

}  // namespace calventa::platform
