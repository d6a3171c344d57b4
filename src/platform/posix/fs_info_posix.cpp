// The scans' file-system queries (desktop/fs_info.h) on POSIX: stat/lstat
// and fstatat for file identity and times, folders held open by descriptor.
#include "desktop/fs_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/file_io.h"
#include "common/strings.h"

namespace calventa::desktop {

namespace {

int64_t unixNano(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

Result<std::optional<FileStat>> fromStat(int rc, const struct stat& st) {
  if (rc != 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) return std::optional<FileStat>();
    return Error(std::strerror(err));
  }
  FileStat out;
  out.isDirectory = S_ISDIR(st.st_mode);
  out.isRegular = S_ISREG(st.st_mode);
  out.isSymlink = S_ISLNK(st.st_mode);
  out.mtimeUnixNano = unixNano(st.st_mtim);
  out.ownerExecutable = (st.st_mode & S_IXUSR) != 0;
  out.key = FileKey{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    static_cast<int64_t>(st.st_size), out.mtimeUnixNano, unixNano(st.st_ctim)};
  return std::optional<FileStat>(out);
}

}  // namespace

Result<std::optional<FileStat>> statPath(const std::string& path, bool followLinks) {
  struct stat st{};
  int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return fromStat(rc, st);
}

Result<OpenFolder> OpenFolder::open(const std::string& dir) {
  OpenFolder folder;
  folder.fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd_ < 0) return Error(std::strerror(errno));
  // The listing reads through its own descriptor, so fd_ stays ours.
  folder.path_ = dir;
  int listFd = ::dup(static_cast<int>(folder.fd_));
  if (listFd < 0) return Error(std::strerror(errno));
  DIR* d = ::fdopendir(listFd);
  if (!d) {
    int err = errno;
    ::close(listFd);
    return Error(std::strerror(err));
  }
  int err = 0;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) {
      err = errno;
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    folder.names_.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (err != 0) return Error(std::strerror(err));
  std::sort(folder.names_.begin(), folder.names_.end());
  return folder;
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), names_(std::move(other.names_)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(static_cast<int>(fd_));
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    names_ = std::move(other.names_);
  }
  return *this;
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(static_cast<int>(fd_));
}

Result<std::optional<FileStat>> OpenFolder::stat(const std::string& name, bool followLinks) const {
  struct stat st{};
  int rc = ::fstatat(static_cast<int>(fd_), name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
  return fromStat(rc, st);
}

Result<std::vector<std::string>> listFolder(const std::string& dir) {
  auto folder = OpenFolder::open(dir);
  if (!folder.ok()) return Error(folder.message());
  return folder->names();
}

std::unordered_set<std::string> readHiddenNames(const std::string& dir) {
  std::unordered_set<std::string> names;
  // Never blocks on a pipe of that name, and a huge file is ignored whole.
  auto text = readRegularFile(dir + "/.hidden", kSmallFileLimit);
  if (!text) return names;
  for (auto& line : splitString(*text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.insert(std::move(line));
  }
  return names;
}

}  // namespace calventa::desktop
