#include "desktop/fs_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/file_io.h"
#include "common/strings.h"

namespace calventa::desktop {

Result<std::optional<FileStat>> statPath(const std::string& path, bool followLinks) {
  struct stat st{};
  int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) return std::optional<FileStat>();
    return Error(std::strerror(err));
  }
  FileStat out;
  out.isDirectory = S_ISDIR(st.st_mode);
  out.isRegular = S_ISREG(st.st_mode);
  out.mtimeUnixNano = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.ownerExecutable = (st.st_mode & S_IXUSR) != 0;
  return std::optional<FileStat>(out);
}

Result<std::vector<std::string>> listFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return Error(ec.message());
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) return Error(ec.message());
  std::sort(names.begin(), names.end());
  return names;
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
