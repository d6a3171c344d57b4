/*
 * Keeps a small text in a file and tells whether the process recorded as its owner still runs. A
 * marker is bound to one path when made; loading, saving and removing work on that path, and an
 * empty path stands for a missing state folder. A process is known by its id together with its
 * creation time, which Self records and Alive compares later.
 */
#include "platform/windows/owner_marker_windows.h"

#include <windows.h>

#include <filesystem>

#include "common/environment.h"
#include "common/file_io.h"
#include "common/user_folders.h"

namespace calventa::platform {

namespace {

constexpr size_t kMaxMarkerBytes = 64 * 1024;
constexpr const char* kNoFolder = "no state folder: %LOCALAPPDATA% is not set";

class FileMarker final : public OwnerMarker {
 public:
  explicit FileMarker(std::string path) : path_(std::move(path)) {}

  // A file that does not exist is a success holding an empty optional; other read failures are
  // errors. Callers can thus tell "no marker" from "marker unreadable".
  Result<std::optional<std::string>> Load() override {
    if (path_.empty()) return Error(kNoFolder);
    ReadFailure why{};
    auto text = readRegularFile(path_, kMaxMarkerBytes, &why);
    if (!text) {
      if (why == ReadFailure::NotFound) return std::optional<std::string>();
      return text.error();
    }
    return std::optional<std::string>(std::move(*text));
  }

  Status Save(const std::string& text) override {
    if (path_.empty()) return Error(kNoFolder);
    std::string dir = std::filesystem::path(path_).parent_path().string();
    if (Status s = makeDirectories(dir, 0700); !s.ok()) return s;
    return writeFileAtomically(path_, text, 0600);
  }

  // With no path nothing can have been saved, so there is nothing to fail at. Removing a file that
  // is already gone also succeeds, since filesystem::remove sets no error for it.
  Status Remove() override {
    if (path_.empty()) return Status::Ok();
    std::error_code ec;
    std::filesystem::remove(std::filesystem::u8path(path_), ec);
    if (ec) return Error("remove " + path_ + ": " + ec.message());
    return Status::Ok();
  }

  ProcessOwner Self() override {
    int64_t pid = GetCurrentProcessId();
    return ProcessOwner{pid, WindowsProcessInstance(pid)};
  }

  // Leans towards true when it cannot tell: access denied proves that the process exists, and an
  // unknown creation time on either side counts as a match. Only a known, different time exposes a
  // reused id.
  bool Alive(const ProcessOwner& owner) override {
    if (owner.pid <= 0) return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(owner.pid));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to look at
    DWORD code = 0;
    // Opening the process is not proof enough: an ended one can still be opened while somebody
    // holds a handle to it.
    bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    if (!running) return false;
    // Ids are reused soon on Windows: the creation time tells the owner apart.
    std::string now = WindowsProcessInstance(owner.pid);
    return owner.instance.empty() || now.empty() || now == owner.instance;
  }

 private:
  std::string path_;
};

}  // namespace

// Joins the two 32-bit halves into one number: high 1 and low 5 give "4294967301". Callers compare
// the text for equality only.
std::string WindowsProcessInstance(int64_t pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return "";
  FILETIME created{}, exited{}, kernel{}, user{};
  bool ok = GetProcessTimes(h, &created, &exited, &kernel, &user);
  CloseHandle(h);
  if (!ok) return "";
  return std::to_string((static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

std::shared_ptr<OwnerMarker> MakeWindowsStateFileMarker(const std::string& name) {
  auto state = userFoldersFor(processEnvironment()).state;
  return std::make_shared<FileMarker>(state ? *state + "/Calventa/" + name : "");
}

std::shared_ptr<OwnerMarker> MakeWindowsFileMarker(const std::string& path) {
  return std::make_shared<FileMarker>(path);
}

}  // namespace calventa::platform
