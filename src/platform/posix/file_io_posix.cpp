// The file primitives of common/file_io.h and common/log_file.h on POSIX.
#include "common/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "common/civil_time.h"
#include "common/log_file.h"
#include "common/strings.h"
#include "common/unique_fd.h"

namespace calventa {

namespace {

using Fd = UniqueFd;

std::string randomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}() ^
                                          (static_cast<uint64_t>(::getpid()) << 32)};
  return strprintf("%016llx", static_cast<unsigned long long>(rng()));
}

Status writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(std::strerror(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string baseOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a link at path points to, so that replacing it keeps the link.
std::string replacementTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return path;  // a dangling link is replaced
  return resolved;
}

}  // namespace

Result<std::string> readRegularFile(const std::string& path, size_t limit, ReadFailure* why) {
  auto fail = [&](ReadFailure kind, Error e) -> Result<std::string> {
    if (why) *why = kind;
    return e;
  };
  if (why) *why = ReadFailure::None;
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
  int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (raw < 0) {
    int err = errno;
    ReadFailure kind = (err == ENOENT || err == ENOTDIR) ? ReadFailure::NotFound
                                                         : ReadFailure::Unreadable;
    return fail(kind, errorf("open %s: %s", path.c_str(), std::strerror(err)));
  }
  Fd fd(raw);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0)
    return fail(ReadFailure::Unreadable, errorf("stat %s: %s", path.c_str(), std::strerror(errno)));
  if (!S_ISREG(st.st_mode))
    return fail(ReadFailure::NotRegular, errorf("%s is not a regular file", path.c_str()));
  auto tooLarge = [&] {
    return fail(ReadFailure::TooLarge, errorf("%s is larger than %s", path.c_str(),
                                              formatByteSize(limit).c_str()));
  };
  if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) > limit) return tooLarge();

  // The size is a hint only: the file may grow, and some report 0.
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ReadFailure::Unreadable,
                  errorf("read %s: %s", path.c_str(), std::strerror(errno)));
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > limit) return tooLarge();
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

Status writeFileAtomically(const std::string& requested, std::string_view data, mode_t mode) {
  const std::string path = replacementTarget(requested);
  const std::string dir = folderOf(path);
  const std::string base = baseOf(path);

  std::string tmp;
  int raw = -1;
  for (int attempt = 0; attempt < 32 && raw < 0; ++attempt) {
    tmp = dir + "/." + base + "." + randomSuffix() + ".tmp";
    raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (raw < 0 && errno != EEXIST)
      return errorf("create temporary file in %s: %s", dir.c_str(), std::strerror(errno));
  }
  if (raw < 0) return errorf("create temporary file in %s: too many name clashes", dir.c_str());
  Fd fd(raw);
  auto fail = [&](std::string what) -> Status {
    ::unlink(tmp.c_str());
    return Error(std::move(what));
  };

  // Keep the permissions the user gave an existing file.
  struct stat old;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd.get(), old.st_mode & 07777) != 0)
    return fail(strprintf("keep mode of %s: %s", path.c_str(), std::strerror(errno)));

  Status st = writeAll(fd.get(), data);
  if (!st) return fail(strprintf("write %s: %s", tmp.c_str(), st.message().c_str()));
  if (::fsync(fd.get()) != 0)
    return fail(strprintf("sync %s: %s", tmp.c_str(), std::strerror(errno)));
  if (fd.close() != 0) return fail(strprintf("close %s: %s", tmp.c_str(), std::strerror(errno)));
  if (::rename(tmp.c_str(), path.c_str()) != 0)
    return fail(strprintf("rename %s to %s: %s", tmp.c_str(), path.c_str(), std::strerror(errno)));
  // Make the rename itself durable; the data is already safe either way.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return Status::Ok();
}

Status makeDirectories(const std::string& dir, mode_t mode) {
  if (dir.empty()) return Error("empty path");
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status::Ok();
    return errorf("mkdir %s: not a directory", dir.c_str());
  }
  auto slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    Status parent = makeDirectories(dir.substr(0, slash), mode);
    if (!parent) return parent;
  }
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST)
    return errorf("mkdir %s: %s", dir.c_str(), std::strerror(errno));
  return Status::Ok();
}

Result<std::string> keepCopyAside(const std::string& path, std::string_view data) {
  std::tm tm = utcCalendar(std::time(nullptr));
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  for (int n = 0; n < 100; ++n) {
    std::string copy = path + ".bad-" + stamp + (n ? strprintf("-%d", n) : std::string());
    int raw = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (raw < 0) {
      if (errno == EEXIST) continue;
      return errorf("keep a copy of %s: %s", path.c_str(), std::strerror(errno));
    }
    Fd fd(raw);
    Status st = writeAll(fd.get(), data);
    if (st && ::fsync(fd.get()) != 0) st = Error(std::strerror(errno));
    if (st && fd.close() != 0) st = Error(std::strerror(errno));
    if (!st) {
      ::unlink(copy.c_str());
      return errorf("keep a copy of %s: %s", path.c_str(), st.message().c_str());
    }
    return copy;
  }
  return errorf("keep a copy of %s: too many copies already", path.c_str());
}

size_t removeOldFilesNamed(const std::string& dir, const std::function<bool(const std::string&)>& matches,
                           std::chrono::seconds olderThan) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  const std::time_t cutoff = std::time(nullptr) - olderThan.count();
  size_t removed = 0;
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (!matches(name)) continue;
    struct stat st;
    // Only plain files: never a folder, and a link is removed as a link.
    if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) || st.st_mtime > cutoff) continue;
    if (::unlinkat(::dirfd(d), name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

intptr_t openLogFile(const std::string& path) {
  // O_APPEND keeps the lines of both processes whole; O_NOFOLLOW refuses a
  // link planted in a shared temp folder.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void appendLogLine(intptr_t file, std::string_view line) {
  ssize_t ignored = ::write(static_cast<int>(file), line.data(), line.size());
  (void)ignored;
}

void closeLogFile(intptr_t file) { ::close(static_cast<int>(file)); }

}  // namespace calventa
