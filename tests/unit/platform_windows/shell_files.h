// Shortcut files written the way the shell writes them, for the tests.
#pragma once

#include <windows.h>
// windows.h first
#include <shlobj.h>
#include <shobjidl.h>

#include <fstream>
#include <string>

#include "fakes/temp_folder.h"
#include "platform/windows/com_apartment.h"
#include "platform/windows/wide.h"

namespace calventa::platform::testing {

// Writes shortcut files for the tests to read back. Links are built from a spec through the
// shell's own link object and saved through its file interface, while .url files are put together
// as INI text and written as plain bytes.
struct LinkSpec {
  std::string target, arguments, workingDirectory, iconPath;
  int iconIndex = 0;
  std::string description;
};

inline bool writeLink(const std::string& path, const LinkSpec& s) {
  win::ComApartment apartment;
  win::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.outVoid())))
    return false;
  link->SetPath(win::wide(s.target).c_str());
  link->SetArguments(win::wide(s.arguments).c_str());
  link->SetWorkingDirectory(win::wide(s.workingDirectory).c_str());
  // With an empty iconPath no icon location is set and iconIndex is ignored.
  if (!s.iconPath.empty()) link->SetIconLocation(win::wide(s.iconPath).c_str(), s.iconIndex);
  link->SetDescription(win::wide(s.description).c_str());
  win::ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.outVoid()))) return false;
  return SUCCEEDED(file->Save(win::wide(path).c_str(), TRUE));
}

inline void writeText(const std::string& path, const std::string& text) {
  // Binary mode keeps the line ends as given; text mode would turn \r\n into \r\r\n. The temporary
  // stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(std::filesystem::u8path(path), std::ios::binary) << text;
}

inline void writeUrl(const std::string& path, const std::string& url, const std::string& iconFile = "") {
  std::string text = "[InternetShortcut]\r\nURL=" + url + "\r\n";
  // The index is fixed at 2, so a test that passes an icon file expects ",2" after its path.
  if (!iconFile.empty()) text += "IconFile=" + iconFile + "\r\nIconIndex=2\r\n";
  writeText(path, text);
}

}  // namespace calventa::platform::testing
