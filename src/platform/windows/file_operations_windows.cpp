// Opening with the shell's default verb (ShellExecuteExW), showing in
// Explorer, and the Recycle Bin through SHFileOperationW with undo: the
// newer IFileOperation is missing in places (Wine), and nothing here ever
// deletes outright.
#include <windows.h>
// windows.h first
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>

#include "common/strings.h"
#include "platform/windows/com_apartment.h"
#include "platform/windows/file_operations_windows.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

std::wstring backslashed(const std::string& path) {
  std::wstring w = win::wide(path);
  std::replace(w.begin(), w.end(), L'/', L'\\');
  return w;
}

// "C:\..." or "\\server\share\...": never relative to whatever folder the
// process happens to be in.
bool isAbsolute(const std::wstring& w) {
  bool drive = w.size() >= 3 && iswalpha(w[0]) && w[1] == L':' && w[2] == L'\\';
  bool unc = w.size() >= 3 && w[0] == L'\\' && w[1] == L'\\' && w[2] != L'\\';
  return drive || unc;
}

Status checkPath(const char* what, const std::string& path) {
  if (trimSpace(path).empty()) return errorf("%s: empty path", what);
  if (path.find('\0') != std::string::npos) return errorf("%s: path contains a NUL character", what);
  if (!isAbsolute(backslashed(path))) return errorf("%s: %s is not an absolute path", what, quote(path).c_str());
  return Status::Ok();
}

Status shellOpen(const std::wstring& target, const std::string& shown) {
  win::ComApartment apartment;
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  // Synchronous, and no "open with" dialog: a missing handler is an error.
  sei.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  sei.lpFile = target.c_str();
  sei.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&sei)) return Status::Ok();
  DWORD err = GetLastError();
  if (err == ERROR_NO_ASSOCIATION)
    return errorf("%s: %s", kNoApplicationError, shown.c_str());
  return errorf("open path failed: %s: %s", shown.c_str(), win::errorText(err).c_str());
}

// A file whose type nothing opens is said to be so before the shell is
// asked: some shells would otherwise try to run it as a program.
Status checkHandler(const std::wstring& path, const std::string& shown) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return Status::Ok();
  const wchar_t* ext = PathFindExtensionW(path.c_str());
  wchar_t command[2048];
  DWORD size = ARRAYSIZE(command);
  HRESULT hr = AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN | ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND,
                                 *ext ? ext : L".", nullptr, command, &size);
  if (hr == HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION) || (*ext == L'\0' && FAILED(hr)))
    return errorf("%s: %s", kNoApplicationError, shown.c_str());
  return Status::Ok();
}

class WindowsFileOperations final : public FileOperations {
 public:
  Status OpenPath(const std::string& target) override {
    if (trimSpace(target).empty()) return Error("open path failed: empty path");
    if (target.find('\0') != std::string::npos) return Error("open path failed: path contains a NUL character");
    std::string lower = toLowerAscii(target);
    if (startsWith(lower, "http://") || startsWith(lower, "https://")) return shellOpen(win::wide(target), target);
    if (Status st = checkPath("open path failed", target); !st) return st;
    std::wstring w = backslashed(target);
    if (Status st = checkHandler(w, target); !st) return st;
    return shellOpen(w, target);
  }

  Status ShowInFolder(const std::string& path) override {
    if (Status st = checkPath("show in folder", path); !st) return st;
    std::wstring w = backslashed(path);
    if (GetFileAttributesW(w.c_str()) == INVALID_FILE_ATTRIBUTES)
      return errorf("show in folder: %s does not exist", quote(path).c_str());
    win::ComApartment apartment;
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(w.c_str())) {
      HRESULT hr = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
      ILFree(item);
      if (SUCCEEDED(hr)) return Status::Ok();
    }
    // Without Explorer's selection: the folder itself.
    std::wstring parent = w.substr(0, w.find_last_of(L'\\'));
    if (parent.size() == 2) parent += L'\\';
    return shellOpen(parent, path);
  }

  Status MoveToTrash(const std::string& path) override {
    if (Status st = checkPath("move to trash", path); !st) return st;
    std::wstring w = backslashed(path);
    // The shell would read these as patterns and take every match with it.
    if (w.find_first_of(L"*?") != std::wstring::npos)
      return errorf("move to trash: %s holds wildcard characters", quote(path).c_str());
    while (w.size() > 3 && w.back() == L'\\') w.pop_back();
    if (GetFileAttributesW(w.c_str()) == INVALID_FILE_ATTRIBUTES)
      return errorf("move to trash: %s: %s", quote(path).c_str(), win::errorText(GetLastError()).c_str());
    // Where the drive has no Recycle Bin the shell would delete outright
    // (silently, with no confirmation asked): the item stays instead.
    SHQUERYRBINFO bin{};
    bin.cbSize = sizeof bin;
    if (HRESULT hr = SHQueryRecycleBinW(w.c_str(), &bin); FAILED(hr))
      return errorf("move to trash: no Recycle Bin for %s (%s); left in place", quote(path).c_str(),
                    win::errorText(static_cast<DWORD>(hr)).c_str());
    std::wstring from = w;
    from.push_back(L'\0');  // the list ends with two NULs
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // FOF_ALLOWUNDO needs the full path (given above) to recycle at all; where
    // the Recycle Bin cannot take the item, FOF_WANTNUKEWARNING has the shell
    // ask instead of deleting it silently.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_WANTNUKEWARNING;
    int rc = SHFileOperationW(&op);
    if (rc != 0) return errorf("SHFileOperationW failed: code 0x%x", static_cast<unsigned>(rc));
    if (op.fAnyOperationsAborted) return errorf("move to trash: %s: cancelled", quote(path).c_str());
    return Status::Ok();
  }
};

}  // namespace

std::shared_ptr<FileOperations> NewWindowsFileOperations() {
  return std::make_shared<WindowsFileOperations>();
}

}  // namespace calventa::platform
