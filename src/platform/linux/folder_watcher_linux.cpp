// Folder watching with inotify: direct entries of each added folder.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "common/strings.h"
#include "platform/linux/inventory_linux.h"

namespace calventa::platform {

namespace {

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                           IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF |
                           IN_ONLYDIR;

class InotifyWatcher final : public FolderWatcher {
 public:
  InotifyWatcher(int fd, int wake) : fd_(fd), wake_(wake) {}
  ~InotifyWatcher() override { (void)Close(); }

  Status Add(const std::string& folder) override {
    std::lock_guard lock(mu_);
    if (fd_ < 0) return Error("watcher is closed");
    int wd = inotify_add_watch(fd_, folder.c_str(), kMask);
    if (wd < 0) return errorf("inotify_add_watch failed: %s", std::strerror(errno));
    folders_[wd] = folder;
    return Status::Ok();
  }

  Result<std::optional<FolderEvent>> Next(std::chrono::milliseconds timeout) override {
    std::lock_guard lock(mu_);
    if (closing_ || fd_ < 0) return Error("watcher is closed");
    if (!pending_.empty()) return popPending();
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int ms = static_cast<int>(std::max<int64_t>(0, timeout.count()));
    int n = ::poll(fds, 2, ms);
    if (n < 0) {
      if (errno == EINTR) return std::optional<FolderEvent>();
      return errorf("poll failed: %s", std::strerror(errno));
    }
    if (closing_ || (fds[1].revents & POLLIN)) return Error("watcher is closed");
    if (n == 0 || !(fds[0].revents & POLLIN)) return std::optional<FolderEvent>();
    alignas(inotify_event) char buf[16384];
    ssize_t len = ::read(fd_, buf, sizeof buf);
    if (len < 0) {
      if (errno == EAGAIN || errno == EINTR) return std::optional<FolderEvent>();
      return errorf("read inotify events failed: %s", std::strerror(errno));
    }
    for (char* p = buf; p < buf + len;) {
      auto* ev = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + ev->len;
      if (ev->mask & IN_Q_OVERFLOW) {
        pending_.push_back(FolderEvent{std::string(), true});
        continue;
      }
      if (ev->mask & IN_IGNORED) {
        folders_.erase(ev->wd);
        continue;
      }
      std::string path;
      auto it = folders_.find(ev->wd);
      if (it != folders_.end()) path = it->second;
      if (ev->len > 0 && ev->name[0]) path += "/" + std::string(ev->name);
      pending_.push_back(FolderEvent{path, false});
    }
    if (pending_.empty()) return std::optional<FolderEvent>();
    return popPending();
  }

  Status Close() override {
    if (closing_.exchange(true)) return Status::Ok();
    if (wake_ >= 0) {
      uint64_t one = 1;
      (void)!::write(wake_, &one, sizeof one);
    }
    std::lock_guard lock(mu_);
    Status st;
    if (fd_ >= 0 && ::close(fd_) != 0) st = errorf("close inotify failed: %s", std::strerror(errno));
    fd_ = -1;
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
    return st;
  }

 private:
  std::optional<FolderEvent> popPending() {
    FolderEvent ev = std::move(pending_.front());
    pending_.pop_front();
    return ev;
  }

  std::mutex mu_;
  std::atomic<bool> closing_{false};
  int fd_;
  int wake_;
  std::unordered_map<int, std::string> folders_;
  std::deque<FolderEvent> pending_;
};

}  // namespace

Result<std::unique_ptr<FolderWatcher>> NewInotifyWatcher() {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return errorf("inotify_init1 failed: %s", std::strerror(errno));
  int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    int err = errno;
    ::close(fd);
    return errorf("eventfd failed: %s", std::strerror(err));
  }
  return std::unique_ptr<FolderWatcher>(std::make_unique<InotifyWatcher>(fd, wake));
}

}  // namespace calventa::platform
