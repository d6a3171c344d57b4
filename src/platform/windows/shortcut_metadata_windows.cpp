// Shortcut metadata on Windows: .lnk files through the shell's link object,
// .url files from their INI text.
#include <windows.h>
// windows.h first
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <vector>

#include "common/strings.h"
#include "platform/windows/com_apartment.h"
#include "platform/windows/shortcut_metadata_windows.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

// Forward slashes become backslashes before the path reaches a Windows call: C:/a/b.lnk goes in as
// C:\a\b.lnk.
std::wstring backslashed(const std::string& path) {
  std::wstring w = win::wide(path);
  std::replace(w.begin(), w.end(), L'/', L'\\');
  return w;
}

std::string trimmed(const wchar_t* s) { return trimSpace(win::narrow(s)); }

// Only the last four characters decide, whatever their case: "Site.URL" matches. The size test
// comes first because substr would throw on a start that wrapped below zero.
bool isInternetShortcut(const std::string& path) {
  return path.size() >= 4 && toLowerAscii(path.substr(path.size() - 4)) == ".url";
}

// A missing key and an empty one both give "". The file should be a full path, as Windows looks
// for a bare name in its own directory.
std::wstring iniValue(const std::wstring& file, const wchar_t* key) {
  std::vector<wchar_t> buf(4096);
  DWORD n = GetPrivateProfileStringW(L"InternetShortcut", key, L"", buf.data(),
                                     static_cast<DWORD>(buf.size()), file.c_str());
  // n leaves out the terminator; a value longer than 4095 characters arrives cut.
  return std::wstring(buf.data(), n);
}

// The URL and icon of an Internet shortcut; it has no arguments, folder or comment.
Result<ShortcutMetadata> readInternetShortcut(const std::string& path) {
  std::wstring file = backslashed(path);
  // Asked first because iniValue cannot tell a missing file from a missing key.
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
    return errorf("read %s: %s", path.c_str(), win::errorText(GetLastError()).c_str());
  ShortcutMetadata m;
  m.TargetPath = trimmed(iniValue(file, L"URL").c_str());
  std::string iconFile = trimmed(iniValue(file, L"IconFile").c_str());
  if (!iconFile.empty()) {
    // The index defaults to 0: an IconFile of a.ico without IconIndex gives "a.ico,0". Without
    // IconFile the location stays empty.
    std::string index = trimmed(iniValue(file, L"IconIndex").c_str());
    m.IconLocation = iconFile + "," + (index.empty() ? "0" : index);
  }
  if (m.TargetPath.empty()) return errorf("%s holds no URL", path.c_str());
  return m;
}

Result<ShortcutMetadata> readLink(const std::string& path) {
  // Declared before the COM pointers, so it is destroyed after them.
  win::ComApartment apartment;
  if (Status st = apartment.status(); !st) return st.error();
  win::ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.outVoid());
  if (FAILED(hr))
    return errorf("create shell link object: %s", win::errorText(static_cast<DWORD>(hr)).c_str());
  win::ComPtr<IPersistFile> file;
  // The same object has two faces: IPersistFile loads the file, then the getters of IShellLinkW
  // read what was loaded.
  hr = link->QueryInterface(IID_IPersistFile, file.outVoid());
  if (FAILED(hr)) return errorf("query IPersistFile: %s", win::errorText(static_cast<DWORD>(hr)).c_str());
  // Read only: the shell never rewrites (or resolves and repairs) the file.
  hr = file->Load(backslashed(path).c_str(), STGM_READ);
  if (FAILED(hr))
    return errorf("CreateShortcut(%s): %s", path.c_str(), win::errorText(static_cast<DWORD>(hr)).c_str());
  // Arguments may be as long as a command line.
  std::vector<wchar_t> buf(32768);
  const int cap = static_cast<int>(buf.size());
  ShortcutMetadata m;
  // All getters share buf. Each one runs as the argument of take, which copies the text out and
  // blanks the buffer, so a getter that fails or writes nothing yields "" and not the previous
  // field's text.
  auto take = [&](HRESULT got) {
    std::string s = SUCCEEDED(got) ? trimmed(buf.data()) : std::string();
    buf[0] = L'\0';
    return s;
  };
  buf[0] = L'\0';
  // SLGP_RAWPATH keeps environment variables such as %ProgramFiles% unexpanded.
  m.TargetPath = take(link->GetPath(buf.data(), cap, nullptr, SLGP_RAWPATH));
  m.Arguments = take(link->GetArguments(buf.data(), cap));
  m.WorkingDirectory = take(link->GetWorkingDirectory(buf.data(), cap));
  // Stays 0 if the call fails, so a link without an icon path reports ",0".
  int index = 0;
  std::string iconPath = take(link->GetIconLocation(buf.data(), cap, &index));
  // As the shell's automation object writes it: "path,index".
  m.IconLocation = iconPath + "," + std::to_string(index);
  m.Description = take(link->GetDescription(buf.data(), cap));
  return m;
}

class WindowsShortcutReader final : public ShortcutReader {
 public:
  Result<ShortcutMetadata> ResolveShortcutMetadata(const std::string& rawPath) override {
    std::string path = trimSpace(rawPath);
    if (path.empty()) return Error("resolve shortcut metadata: empty path");
    // The Windows calls stop at the first NUL and would open a different path from the one whose
    // ending was tested.
    if (path.find('\0') != std::string::npos) return Error("resolve shortcut metadata: NUL in path");
    return isInternetShortcut(path) ? readInternetShortcut(path) : readLink(path);
  }
};

}  // namespace

std::shared_ptr<ShortcutReader> NewWindowsShortcutReader() {
  return std::make_shared<WindowsShortcutReader>();
}

}  // namespace calventa::platform
