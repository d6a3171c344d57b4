// The file primitives of common/file_io.h and common/log_file.h on Windows.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>

#include "common/civil_time.h"
#include "common/file_io.h"
#include "common/log_file.h"
#include "common/strings.h"
#include "platform/windows/wide.h"

namespace calventa {

namespace {

using win::Handle;
using win::wide;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Gives "C:\a" for "C:\a\b.txt", "/" for "/b.txt" and "." for a bare name, so the result is never
// empty.
std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string baseOf(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each thread has its own generator, so no lock is needed. The process id goes into the upper half
// of the seed, to keep processes apart.
std::string randomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}() ^
                                          (static_cast<uint64_t>(GetCurrentProcessId()) << 32)};
  return strprintf("%016llx", static_cast<unsigned long long>(rng()));
}

Status writeAll(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    // WriteFile counts in 32 bits, so larger data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three calls.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, data.data(), chunk, &written, nullptr)) return Error(win::errorText(GetLastError()));
    // Advances by what was really written, so a short write is continued from where it stopped.
    data.remove_prefix(written);
  }
  return Status::Ok();
}

// The file a link at path points to, so that replacing it keeps the link.
std::string replacementTarget(const std::string& path) {
  std::wstring w = wide(path);
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  // No access rights are needed to ask for the name. The open follows the link, and backup
  // semantics lets it succeed on a folder as well.
  Handle h(CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) return path;  // a dangling link is replaced
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetFinalPathNameByHandleW(h.get(), buf, MAX_PATH * 4, FILE_NAME_NORMALIZED);
  // A result at or above the buffer size is the length that would be needed, not a path.
  if (n == 0 || n >= MAX_PATH * 4) return path;
  std::wstring target(buf, n);
  // "\\?\C:\x" becomes "C:\x". The UNC form keeps its prefix, because cutting four characters
  // would leave "UNC\server\share", a relative path.
  if (target.rfind(L"\\\\?\\", 0) == 0 && target.rfind(L"\\\\?\\UNC\\", 0) != 0) target.erase(0, 4);
  return win::narrow(target);
}

}  // namespace

// Sets why, when given, on every outcome, with None for success. A file of exactly limit bytes is
// accepted.
Result<std::string> readRegularFile(const std::string& path, size_t limit, ReadFailure* why) {
  auto fail = [&](ReadFailure kind, Error e) -> Result<std::string> {
    if (why) *why = kind;
    return e;
  };
  if (why) *why = ReadFailure::None;
  // Folders open too (backup semantics), so that they are told apart from
  // unreadable files; a pipe or device never blocks on open.
  Handle h(CreateFileW(wide(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) {
    DWORD err = GetLastError();
    return fail(win::isNotFound(err) ? ReadFailure::NotFound : ReadFailure::Unreadable,
                errorf("open %s: %s", path.c_str(), win::errorText(err).c_str()));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // The type is checked before anything is read, so a pipe, device or folder ends here.
  if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail(ReadFailure::NotRegular, errorf("%s is not a regular file", path.c_str()));
  auto tooLarge = [&] {
    return fail(ReadFailure::TooLarge, errorf("%s is larger than %s", path.c_str(),
                                              formatByteSize(limit).c_str()));
  };
  uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) return tooLarge();

  std::string out;
  out.reserve(static_cast<size_t>(size));
  char buf[16384];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buf, sizeof buf, &n, nullptr))
      return fail(ReadFailure::Unreadable,
                  errorf("read %s: %s", path.c_str(), win::errorText(GetLastError()).c_str()));
    if (n == 0) break;
    // The file may grow after its size was taken, so the limit is checked again before each block
    // is kept.
    if (out.size() + n > limit) return tooLarge();
    out.append(buf, n);
  }
  return out;
}

Status writeFileAtomically(const std::string& requested, std::string_view data, mode_t) {
  // Permission bits have no meaning here: a new file takes its folder's ACL,
  // and the replacement keeps that of the folder too.
  const std::string path = replacementTarget(requested);
  // The temporary file sits beside the target because this MoveFileExW call, without the copy
  // flag, cannot move a file to another volume.
  const std::string dir = folderOf(path);
  const std::string base = baseOf(path);

  std::string tmp;
  Handle h;
  for (int attempt = 0; attempt < 32 && !h.valid(); ++attempt) {
    tmp = dir + "/." + base + "." + randomSuffix() + ".tmp";
    // CREATE_NEW fails if the name is taken, so no existing file is overwritten. Only that failure
    // leads to another random name; others are returned at once.
    h = Handle(CreateFileW(wide(tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid() && GetLastError() != ERROR_FILE_EXISTS)
      return errorf("create temporary file in %s: %s", dir.c_str(),
                    win::errorText(GetLastError()).c_str());
  }
  if (!h.valid()) return errorf("create temporary file in %s: too many name clashes", dir.c_str());
  auto fail = [&](std::string what) -> Status {
    // The handle was opened without sharing, so it must be closed before the file can be deleted.
    h.reset();
    DeleteFileW(wide(tmp).c_str());
    return Error(std::move(what));
  };
  Status st = writeAll(h.get(), data);
  if (!st) return fail(strprintf("write %s: %s", tmp.c_str(), st.message().c_str()));
  // The data is flushed before the rename, so that the final name does not come to stand for
  // contents still waiting in the cache.
  if (!FlushFileBuffers(h.get()))
    return fail(strprintf("sync %s: %s", tmp.c_str(), win::errorText(GetLastError()).c_str()));
  // Closing comes before the move for the same reason as in fail: an open handle without delete
  // sharing would block it.
  if (!h.close()) return fail(strprintf("close %s: %s", tmp.c_str(), win::errorText(GetLastError()).c_str()));
  // Replacing fails while another writer replaces the same file or a reader
  // holds it without delete sharing: both last a moment, so try again for a
  // short while.
  DWORD err = ERROR_SUCCESS;
  // The waits grow from 1 to 20 ms and then stay there: 210 ms for the first twenty tries and 600
  // ms for the other thirty, about 0.8 seconds in all plus the calls themselves. Other errors end
  // the loop at once.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (MoveFileExW(wide(tmp).c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return Status::Ok();
    err = GetLastError();
    if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) break;
    Sleep(std::min(1 + attempt, 20));
  }
  return fail(strprintf("rename %s to %s: %s", tmp.c_str(), path.c_str(), win::errorText(err).c_str()));
  return Status::Ok();
}

// Creates missing parents first by calling itself on the part before the last separator. For
// "C:\a\b" it handles "C:\a", whose own parent is the drive, and then makes "b". An existing
// folder is success, an existing file an error. The mode is only passed along.
Status makeDirectories(const std::string& dir, mode_t mode) {
  if (dir.empty()) return Error("empty path");
  DWORD attrs = GetFileAttributesW(wide(dir).c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return Status::Ok();
    return errorf("mkdir %s: not a directory", dir.c_str());
  }
  // Without the trimming, "a\b\" would yield "a\b" as its own parent.
  std::string trimmed = dir;
  while (trimmed.size() > 1 && isSeparator(trimmed.back())) trimmed.pop_back();
  auto slash = trimmed.find_last_of("/\\");
  // Stop at a drive ("C:") or the root.
  if (slash != std::string::npos && slash > 0 && trimmed[slash - 1] != ':') {
    Status parent = makeDirectories(trimmed.substr(0, slash), mode);
    if (!parent) return parent;
  }
  // Another process may create the folder after the check above, so finding it there already is no
  // error.
  if (!CreateDirectoryW(wide(trimmed).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return errorf("mkdir %s: %s", dir.c_str(), win::errorText(GetLastError()).c_str());
  return Status::Ok();
}

// Writes data, not the file at path, to a new file beside it and returns that file's name. Copies
// made within the same second get "-1" to "-99" after the time stamp, and an existing copy is
// never overwritten.
Result<std::string> keepCopyAside(const std::string& path, std::string_view data) {
  std::tm tm = utcCalendar(std::time(nullptr));
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  for (int n = 0; n < 100; ++n) {
    std::string copy = path + ".bad-" + stamp + (n ? strprintf("-%d", n) : std::string());
    Handle h(CreateFileW(wide(copy).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
      DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS) continue;
      return errorf("keep a copy of %s: %s", path.c_str(), win::errorText(err).c_str());
    }
    Status st = writeAll(h.get(), data);
    // Each step runs only if the ones before it succeeded, so st keeps the first error.
    if (st && !FlushFileBuffers(h.get())) st = Error(win::errorText(GetLastError()));
    if (st && !h.close()) st = Error(win::errorText(GetLastError()));
    if (!st) {
      // A partly written copy is removed, once its handle no longer holds it open.
      h.reset();
      DeleteFileW(wide(copy).c_str());
      return errorf("keep a copy of %s: %s", path.c_str(), st.message().c_str());
    }
    return copy;
  }
  return errorf("keep a copy of %s: too many copies already", path.c_str());
}

// Returns how many files were deleted. A folder that cannot be listed counts as 0, and a file that
// cannot be deleted is passed over.
size_t removeOldFilesNamed(const std::string& dir, const std::function<bool(const std::string&)>& matches,
                           std::chrono::seconds olderThan) {
  WIN32_FIND_DATAW e;
  HANDLE find = FindFirstFileExW(wide(dir + "\\*").c_str(), FindExInfoBasic, &e, FindExSearchNameMatch,
                                 nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return 0;
  // In nanoseconds, to compare with unixNanoOf. With the clock at 1000 s and olderThan at 60 s,
  // files last written after 940 s are kept.
  const int64_t cutoff =
      (static_cast<int64_t>(std::time(nullptr)) - olderThan.count()) * 1000000000LL;
  size_t removed = 0;
  do {
    std::string name = win::narrow(e.cFileName);
    // In a do-while loop, continue goes to the condition, so the next entry is still fetched.
    if (!matches(name)) continue;
    // Only plain files: never a folder (nor a link to one).
    if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (win::unixNanoOf(e.ftLastWriteTime) > cutoff) continue;
    if (DeleteFileW(wide(dir + "\\" + name).c_str())) ++removed;
  } while (FindNextFileW(find, &e));
  FindClose(find);
  return removed;
}

intptr_t openLogFile(const std::string& path) {
  // Append-only access keeps the lines of both processes whole; a link
  // planted under the name is refused.
  HANDLE h = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // -1 is the failure value callers see; any other result is a handle to be given back through
  // closeLogFile.
  if (h == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info{};
  // The open does not follow links, so these attributes are those of the link itself and give it
  // away.
  if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(h);
    return -1;
  }
  return reinterpret_cast<intptr_t>(h);
}

// Writes the line in a single call and adds no line ending. Failures are dropped, so logging
// cannot disturb the caller.
void appendLogLine(intptr_t file, std::string_view line) {
  DWORD written = 0;
  WriteFile(reinterpret_cast<HANDLE>(file), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

void closeLogFile(intptr_t file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

}  // namespace calventa
