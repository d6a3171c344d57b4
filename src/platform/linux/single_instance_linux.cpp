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

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/user_folders.h"
#include "common/strings.h"
#include "platform/single_instance.h"

namespace calventa::platform {

namespace {

constexpr size_t kMaxMessage = 4096;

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

// Reads until a line feed, EOF, the size cap or the deadline.
std::string readLine(int fd, int timeoutMs) {
  std::string out;
  char buf[512];
  while (out.size() < kMaxMessage) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.find('\n') != std::string::npos) break;
  }
  if (auto nl = out.find('\n'); nl != std::string::npos) out.resize(nl);
  return out;
}

void writeAll(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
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
      if (r < 0 || (fds[1].revents & POLLIN)) return;
      if (!(fds[0].revents & POLLIN)) continue;
      int conn = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      if (peerIsSameUser(conn)) {
        std::string message = trimSpace(readLine(conn, 1000));
        std::string reply = message.empty() ? "error: empty message" : handler(message);
        writeAll(conn, reply + "\n");
      }
      ::close(conn);
    }
  }

  int lockFd_ = -1;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::string socketPath_;
  const std::string dir_;  // the instance folder the lock is in
  std::thread thread_;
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
                                        std::chrono::milliseconds timeout, const Environment& env) {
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
  writeAll(fd, message + "\n");
  ::shutdown(fd, SHUT_WR);
  std::string reply = readLine(fd, static_cast<int>(timeout.count()));
  ::close(fd);
  if (reply.empty()) return Error("no reply from the running instance");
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

}  // namespace calventa::platform
