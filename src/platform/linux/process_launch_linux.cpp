#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/strings.h"
#include "platform/linux/process_launch_linux.h"

namespace calventa::platform {

Result<std::string> ExecutablePathFromLink(const std::string& link,
                                           const std::function<bool(const std::string&)>& isExecutable) {
  static const std::string kDeleted = " (deleted)";
  if (link.empty() || link[0] != '/') return errorf("running program has no absolute path: %s", link.c_str());
  bool replaced = link.size() > kDeleted.size() &&
                  link.compare(link.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0;
  // A file whose own name ends in " (deleted)" is still itself.
  if (!replaced || isExecutable(link)) return link;
  std::string path = link.substr(0, link.size() - kDeleted.size());
  if (isExecutable(path)) return path;
  return errorf("the running program was removed from %s", path.c_str());
}

Result<std::string> ExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return errorf("readlink /proc/self/exe: %s", std::strerror(errno));
  buf[n] = '\0';
  return ExecutablePathFromLink(std::string(buf, static_cast<size_t>(n)), [](const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  });
}

Status StartDetached(const std::vector<std::string>& argv, const std::string& dir) {
  if (argv.empty()) return Error("no program");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The exec error comes back through a close-on-exec pipe; the grandchild is
  // adopted by init so nothing is left to reap.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errorf("pipe: %s", std::strerror(errno));
  pid_t child = ::fork();
  if (child < 0) {
    int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return errorf("fork: %s", std::strerror(e));
  }
  if (child == 0) {
    ::close(fds[0]);
    pid_t grandchild = ::fork();
    if (grandchild < 0) {
      int e = errno;
      ssize_t w = ::write(fds[1], &e, sizeof e);
      (void)w;
      ::_exit(1);
    }
    if (grandchild == 0) {
      ::setsid();
      if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
        int e = errno;
        ssize_t w = ::write(fds[1], &e, sizeof e);
        (void)w;
        ::_exit(127);
      }
      ::execv(args[0], args.data());
      int e = errno;
      ssize_t w = ::write(fds[1], &e, sizeof e);
      (void)w;
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int childErrno = 0;
  ssize_t n;
  while ((n = ::read(fds[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  if (n == static_cast<ssize_t>(sizeof childErrno))
    return errorf("%s: %s", argv[0].c_str(), std::strerror(childErrno));
  return Status::Ok();
}

namespace {

class LinuxProcessLauncher final : public ProcessLauncher {
 public:
  Result<std::string> executablePath() override { return ExecutablePath(); }
  Status startDetached(const std::vector<std::string>& argv, const std::string& dir) override {
    return StartDetached(argv, dir);
  }
};

}  // namespace

std::shared_ptr<ProcessLauncher> NewLinuxProcessLauncher() {
  return std::make_shared<LinuxProcessLauncher>();
}

}  // namespace calventa::platform
