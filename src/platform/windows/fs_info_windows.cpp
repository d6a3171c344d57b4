// The scans' file-system queries (desktop/fs_info.h) on Windows: file
// identity from the volume serial and file index, times from the handle.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/file_io.h"
#include "common/strings.h"
#include "desktop/fs_info.h"
#include "platform/windows/wide.h"

namespace calventa::desktop {

namespace {

using win::Handle;

// Describes what stands at path. An empty optional means nothing is there; an error means the
// question could not be answered. With followLinks false, a link is described itself instead of
// its target.
Result<std::optional<FileStat>> statHandle(const std::string& path, bool followLinks) {
  std::wstring w = win::wide(path);
  WIN32_FILE_ATTRIBUTE_DATA plain;
  if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &plain)) {
    DWORD err = GetLastError();
    if (win::isNotFound(err)) return std::optional<FileStat>();
    return Error(win::errorText(err));
  }
  // Backup semantics are needed to open a directory at all; the reparse flag stops the open at the
  // link.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Handle h(CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       flags, nullptr));
  if (!h.valid()) {
    DWORD err = GetLastError();
    // A link whose target is gone, followed: nothing there.
    if (win::isNotFound(err)) return std::optional<FileStat>();
    return Error(win::errorText(err));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return Error(win::errorText(GetLastError()));
  FILE_BASIC_INFO basic{};
  // The change time comes only from this second query. If it fails, the last write time takes its
  // place below.
  bool haveBasic = GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic);

  FileStat out;
  const bool reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // Every kind of reparse point counts as a symlink when links are not followed, and then it is
  // neither a directory nor a regular file, even if its directory attribute is set.
  out.isSymlink = !followLinks && reparse;
  out.isDirectory = !out.isSymlink && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  out.isRegular = !out.isSymlink && !out.isDirectory;
  out.mtimeUnixNano = win::unixNanoOf(info.ftLastWriteTime);
  // Nothing runs by a mode bit here: a launcher file is never trusted.
  out.ownerExecutable = false;
  int64_t change = out.mtimeUnixNano;
  if (haveBasic) {
    // FILETIME wants the 64-bit value in halves, low first: 0x0000000100000002 gives low 2 and
    // high 1.
    FILETIME ft{static_cast<DWORD>(basic.ChangeTime.QuadPart),
                static_cast<DWORD>(basic.ChangeTime.QuadPart >> 32)};
    change = win::unixNanoOf(ft);
  }
  // Volume serial and file index name the file itself, while size and times show whether it
  // changed. The halves are widened before the shift, so a size with high 1 and low 0 is
  // 4294967296 bytes and not cut to 32 bits.
  out.key = FileKey{info.dwVolumeSerialNumber,
                    (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                    static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
                                         info.nFileSizeLow),
                    out.mtimeUnixNano, change};
  return std::optional<FileStat>(out);
}

}  // namespace

Result<std::optional<FileStat>> statPath(const std::string& path, bool followLinks) {
  return statHandle(path, followLinks);
}

// Reads all entry names up front, so names() is a sorted snapshot and later changes in the folder
// do not show in it. If the listing fails part way, an error is returned, not a partial list.
Result<OpenFolder> OpenFolder::open(const std::string& dir) {
  OpenFolder folder;
  // Held open for the scan, sharing everything: the user may still rename
  // or remove the folder meanwhile.
  HANDLE h = CreateFileW(win::wide(dir).c_str(), FILE_LIST_DIRECTORY,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Error(win::errorText(GetLastError()));
  folder.fd_ = reinterpret_cast<intptr_t>(h);
  folder.path_ = dir;
  WIN32_FIND_DATAW e;
  HANDLE find = FindFirstFileExW(win::wide(dir + "\\*").c_str(), FindExInfoBasic, &e,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    // The root of an empty drive has no "." or ".." entries, so even the first search finds
    // nothing.
    if (err == ERROR_FILE_NOT_FOUND) return folder;  // empty
    return Error(win::errorText(err));
  }
  do {
    // In a do-while, continue still runs the FindNextFileW condition, so the loop moves on.
    if (wcscmp(e.cFileName, L".") == 0 || wcscmp(e.cFileName, L"..") == 0) continue;
    folder.names_.push_back(win::narrow(e.cFileName));
  } while (FindNextFileW(find, &e));
  // Saved before FindClose, which may overwrite the last error. The loop ends on any failure, and
  // only ERROR_NO_MORE_FILES means the list is complete.
  DWORD err = GetLastError();
  FindClose(find);
  if (err != ERROR_NO_MORE_FILES) return Error(win::errorText(err));
  std::sort(folder.names_.begin(), folder.names_.end());
  return folder;
}

// The source is left with -1, so the handle has one owner and is closed once.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), names_(std::move(other.names_)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed before the new one replaces it.
    if (fd_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(fd_));
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    names_ = std::move(other.names_);
  }
  return *this;
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(fd_));
}

// An entry that vanished since open() gives an empty optional, not an error.
Result<std::optional<FileStat>> OpenFolder::stat(const std::string& name, bool followLinks) const {
  return statHandle(path_ + "\\" + name, followLinks);
}

Result<std::vector<std::string>> listFolder(const std::string& dir) {
  auto folder = OpenFolder::open(dir);
  if (!folder.ok()) return Error(folder.message());
  return folder->names();
}

std::unordered_set<std::string> readHiddenNames(const std::string& dir) {
  // Hidden files carry an attribute here, not a list beside them: the
  // entries marked hidden or system (the shell's own files) stay out of view.
  std::unordered_set<std::string> out;
  WIN32_FIND_DATAW e;
  HANDLE find = FindFirstFileExW(win::wide(dir + "\\*").c_str(), FindExInfoBasic, &e,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // A folder that cannot be listed gives an empty set, so nothing in it counts as hidden.
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    if (e.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
      out.insert(win::narrow(e.cFileName));
  } while (FindNextFileW(find, &e));
  FindClose(find);
  return out;
}

}  // namespace calventa::desktop
