#include "platform/windows/known_folders.h"

#include <windows.h>
// windows.h first
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

// FOLDERID_UserPinned, which older mingw headers lack.
const GUID kUserPinned = {0x9e3995ab, 0x1f9c, 0x4f13, {0xb8, 0x27, 0x48, 0xb2, 0x4b, 0x6c, 0x71, 0x74}};

std::string knownFolder(REFKNOWNFOLDERID id, const char* below = nullptr) {
  PWSTR raw = nullptr;
  // KF_FLAG_DONT_VERIFY: a pinned folder nobody made yet is still named.
  HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw);
  std::wstring path = SUCCEEDED(hr) && raw ? raw : L"";
  CoTaskMemFree(raw);
  if (path.empty()) return {};
  std::string out = win::narrow(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  while (out.size() > 3 && out.back() == '/') out.pop_back();
  if (below) out += std::string("/") + below;
  return out;
}

}  // namespace

InventoryFolders windowsInventoryFolders() {
  InventoryFolders f;
  f.home = knownFolder(FOLDERID_Profile);
  f.userDesktop = knownFolder(FOLDERID_Desktop);
  f.publicDesktop = knownFolder(FOLDERID_PublicDesktop);
  // Where the shell has no name for the pinned folder (Wine), it is where
  // Windows keeps it under the roaming profile.
  std::string pinned = knownFolder(kUserPinned);
  if (pinned.empty()) {
    pinned = knownFolder(FOLDERID_RoamingAppData);
    if (!pinned.empty()) pinned += "/Microsoft/Internet Explorer/Quick Launch/User Pinned";
  }
  if (!pinned.empty()) {
    f.pinnedApplicationsDir = pinned + "/TaskBar";
    f.pinnedMenuApplicationsDir = pinned + "/StartMenu";
  }
  f.userApplicationMenuDir = knownFolder(FOLDERID_Programs);
  if (auto common = knownFolder(FOLDERID_CommonPrograms); !common.empty())
    f.systemApplicationMenuDirs.push_back(common);
  return f;
}

}  // namespace calventa::platform
