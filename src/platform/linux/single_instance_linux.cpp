// One process per profile and user: a lock file held with flock, and a Unix
// socket on which the holder answers "activate", "close" and the like. Only
// peers of the same user are answered or believed.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "common/user_folders.h"
#include "common/strings.h"
#include "platform/linux/socket_io.h"
#include "platform/linux/single_instance_linux.h"

namespace calventa::platform {

namespace {

constexpr size_t kMaxMessage = 4096;
// Each connection is served on its own thread, so a slow peer delays only
// itself; its request must arrive whole within kRequestTime and its reply be
// taken within kReplyTime. Past kMaxClients at once a peer is told "busy".
constexpr size_t kMaxClients = 8;
constexpr std::chrono::seconds kRequestTime{2};
constexpr std::chrono::seconds kReplyTime{5};

Result<std::string> instanceDir(const Environment& env) {
  auto runtime = userFoldersFor(env).runtime;
  std::string dir;
  if (runtime) {
    dir = *runtime + "/calventa";
  } else {
    dir = strprintf("/tmp/calventa-%u", static_cast<unsigned>(::getuid()));
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return errorf("create %s: %s", dir.c_str(), std::strerror(errno));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return errorf("stat %s: %s", dir.c_str(), std::strerror(errno));
  // A folder planted by someone else would let them answer for us.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return errorf("%s is not a private folder of this user", dir.c_str());
  return dir;
}

std::string baseName(const std::string& name) {
  auto slash = name.find_last_of("\\/");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (char& c : base)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) c = '_';
  return base;
}

std::string socketPath(const std::string& dir, const std::string& windowClass) {
  return dir + "/" + baseName(windowClass) + ".sock";
}

// The address of the socket at dir/name. sun_path holds 107 bytes, less than
// a deep runtime folder needs: such a folder is reached through a descriptor
// of it (/proc/self/fd/N/name), so the socket stays where both sides look.
class SocketAddress {
 public:
  SocketAddress() = default;
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;
  ~SocketAddress() {
    if (dirFd_ >= 0) ::close(dirFd_);
  }

  Status resolve(const std::string& path) {
    addr_.sun_family = AF_UNIX;
    std::string name = path;
    if (path.size() >= sizeof addr_.sun_path) {
      std::string dir = path.substr(0, path.rfind('/'));
      dirFd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (dirFd_ < 0) return errorf("open %s: %s", dir.c_str(), std::strerror(errno));
      name = strprintf("/proc/self/fd/%d%s", dirFd_, path.substr(dir.size()).c_str());
      if (name.size() >= sizeof addr_.sun_path) return errorf("socket path too long: %s", path.c_str());
    }
    std::memcpy(addr_.sun_path, name.c_str(), name.size() + 1);
    return Status::Ok();
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t size() const { return sizeof addr_; }

 private:
  sockaddr_un addr_{};
  int dirFd_ = -1;
};

bool peerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

class LinuxInstanceGuard final : public SingleInstanceGuard {
 public:
  LinuxInstanceGuard(int lockFd, std::string dir) : lockFd_(lockFd), dir_(std::move(dir)) {}
  ~LinuxInstanceGuard() override { (void)Release(); }

  Status Listen(const std::string& windowClass,
                std::function<std::string(const std::string&)> handler) override {
    if (lockFd_ < 0) return Error("listen: instance guard released");
    const std::string path = socketPath(dir_, windowClass);
    SocketAddress addr;
    if (Status st = addr.resolve(path); !st) return st;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errorf("socket failed: %s", std::strerror(errno));
    // We hold the profile's lock, so a socket left here belongs to a dead holder.
    ::unlink(path.c_str());
    if (::bind(fd, addr.get(), addr.size()) != 0 || ::listen(fd, 8) != 0) {
      int e = errno;
      ::close(fd);
      return errorf("bind %s failed: %s", path.c_str(), std::strerror(e));
    }
    ::chmod(path.c_str(), 0600);
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
      int e = errno;
      ::close(fd);
      return errorf("pipe failed: %s", std::strerror(e));
    }
    listenFd_ = fd;
    socketPath_ = path;
    thread_ = std::thread([this, handler = std::move(handler)] { serve(handler); });
    return Status::Ok();
  }

  Status Release() override {
    if (thread_.joinable()) {
      char c = 'x';
      ssize_t w = ::write(stopPipe_[1], &c, 1);
      (void)w;
      thread_.join();
    }
    for (int* fd : {&stopPipe_[0], &stopPipe_[1], &listenFd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    if (!socketPath_.empty()) {
      ::unlink(socketPath_.c_str());
      socketPath_.clear();
    }
    if (lockFd_ >= 0) {
      ::flock(lockFd_, LOCK_UN);
      if (::close(lockFd_) != 0) return errorf("close lock file failed: %s", std::strerror(errno));
      lockFd_ = -1;
    }
    return Status::Ok();
  }

 private:
  void serve(const std::function<std::string(const std::string&)>& handler) {
    for (;;) {
      pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || (fds[1].revents & POLLIN)) break;
      if (!(fds[0].revents & POLLIN)) continue;
      int conn = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      reapClients(false);
      if (!peerIsSameUser(conn)) {
        ::close(conn);
      } else if (clients_.size() >= kMaxClients) {
        writeAll(conn, "error: busy\n", SteadyClock::now() + std::chrono::milliseconds(100));
        ::close(conn);
      } else {
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
          clients_.push_back({std::thread([this, conn, &handler, done] {
                                exchange(conn, handler);
                                done->store(true);
                              }),
                              done});
        } catch (const std::system_error&) {
          ::close(conn);
        }
      }
    }
    // The stop byte stays unread, so every exchange sees it and ends.
    reapClients(true);
  }

  void exchange(int conn, const std::function<std::string(const std::string&)>& handler) {
    bool complete = false;
    std::string message = trimSpace(
        readLine(conn, kMaxMessage, SteadyClock::now() + kRequestTime, stopPipe_[0], &complete));
    // Half a request is never acted on.
    std::string reply = !complete       ? "error: request incomplete"
                        : message.empty() ? "error: empty message"
                                          : handler(message);
    writeAll(conn, reply + "\n", SteadyClock::now() + kReplyTime, stopPipe_[0]);
    ::close(conn);
  }

  // Joins the finished exchanges, or all of them.
  void reapClients(bool all) {
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (all || it->done->load()) {
        it->thread.join();
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }

  struct Client {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  int lockFd_ = -1;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::string socketPath_;
  const std::string dir_;  // the instance folder the lock is in
  std::thread thread_;
  std::vector<Client> clients_;  // the serving thread's alone
};

}  // namespace

Result<AcquireResult> AcquireSingleInstance(const std::string& name, const Environment& env) {
  if (name.find('\0') != std::string::npos) return Error("invalid instance name");
  auto dir = instanceDir(env);
  if (!dir) return dir.error().wrap("flock failed");
  std::string path = *dir + "/" + baseName(name) + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errorf("flock failed: open %s: %s", path.c_str(), std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return AcquireResult{nullptr, false};
    return errorf("flock failed: %s", std::strerror(e));
  }
  return AcquireResult{std::make_unique<LinuxInstanceGuard>(fd, *dir), true};
}

Result<std::string> SendInstanceMessage(const std::string& windowClass, const std::string& message,
                                        std::chrono::milliseconds timeout, const Environment& env,
                                        size_t replyLimit) {
  auto dir = instanceDir(env);
  if (!dir) return dir.error();
  const std::string path = socketPath(*dir, windowClass);
  SocketAddress addr;
  if (Status st = addr.resolve(path); !st) return st.error();
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errorf("socket failed: %s", std::strerror(errno));
  if (::connect(fd, addr.get(), addr.size()) != 0) {
    int e = errno;
    ::close(fd);
    return errorf("connect %s: %s", path.c_str(), std::strerror(e));
  }
  if (!peerIsSameUser(fd)) {
    ::close(fd);
    return errorf("%s is held by another user", path.c_str());
  }
  auto deadline = SteadyClock::now() + timeout;
  writeAll(fd, message + "\n", deadline);
  ::shutdown(fd, SHUT_WR);
  std::string reply = readLine(fd, replyLimit + 1, deadline);
  ::close(fd);
  if (reply.empty()) return Error("no reply from the running instance");
  if (reply.size() > replyLimit)
    return errorf("the reply of the running instance is larger than %zu bytes", replyLimit);
  return reply;
}

bool ActivateExistingWindow(const std::string& windowClass, const Environment& env) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  for (;;) {
    auto reply = SendInstanceMessage(windowClass, "activate", std::chrono::milliseconds(500), env);
    if (reply && *reply == "ok") return true;
    if (std::chrono::steady_clock::now() + std::chrono::milliseconds(50) > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool CloseExistingWindow(const std::string& windowClass, const Environment& env) {
  auto reply = SendInstanceMessage(windowClass, "close", std::chrono::milliseconds(1000), env);
  return reply && *reply == "ok";
}

namespace {

class LinuxInstanceChannel final : public InstanceChannel {
 public:
  explicit LinuxInstanceChannel(std::shared_ptr<const Environment> env) : env_(std::move(env)) {}
  Result<AcquireResult> acquire(const std::string& name) override {
    return AcquireSingleInstance(name, *env_);
  }
  Result<std::string> send(const std::string& windowClass, const std::string& message,
                           std::chrono::milliseconds timeout, size_t replyLimit) override {
    return SendInstanceMessage(windowClass, message, timeout, *env_, replyLimit);
  }
  bool activateExisting(const std::string& windowClass) override {
    return ActivateExistingWindow(windowClass, *env_);
  }
  bool closeExisting(const std::string& windowClass) override {
    return CloseExistingWindow(windowClass, *env_);
  }

 private:
  const std::shared_ptr<const Environment> env_;
};

}  // namespace

std::shared_ptr<InstanceChannel> NewLinuxInstanceChannel(std::shared_ptr<const Environment> env) {
  return std::make_shared<LinuxInstanceChannel>(std::move(env));
}

}  // namespace calventa::platform
