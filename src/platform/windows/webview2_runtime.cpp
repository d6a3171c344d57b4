/*
 * Prepares the process for a web view and words the errors when that fails. The browser arguments
 * must be applied before the web view environment is created, because the browser processes take
 * their environment from this process when they start. HRESULTs become user text through
 * StartFailureMessage, and ShowStartFailure picks where that text goes.
 */
#include "platform/windows/webview2_runtime.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>

#include "common/debug_log.h"
#include "common/strings.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

const char* const kDefaultBrowserArguments =
    "--js-flags=\"--max-old-space-size=96\" --enable-low-end-device-mode --renderer-process-limit=1 "
    "--disable-features=Translate,MediaRouter,OptimizationHints --disable-extensions --no-pings "
    "--disable-logging";

std::optional<std::string> BrowserArgumentsToSet(const char* current) {
  // A value of blanks counts as unset, while any other value is kept whole, not merged with the
  // defaults.
  if (current && !trimSpace(current).empty()) return std::nullopt;
  return std::string(kDefaultBrowserArguments);
}

void ApplyDefaultBrowserArguments() {
  // Read through the wide call: a user's value in any language stays as it is.
  wchar_t buf[4096];
  // n is 0 when the variable is unset or empty, its length when it fits, and the size needed when
  // it does not.
  DWORD n = GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", buf, 4096);
  std::string current = n > 0 && n < 4096 ? win::narrow(std::wstring_view(buf, n)) : "";
  auto value = BrowserArgumentsToSet(n > 0 ? current.c_str() : nullptr);
  // current was left empty above, which would otherwise bring in the defaults.
  if (n >= 4096) value.reset();  // too long to be blank
  if (value) SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", win::wide(*value).c_str());
}

std::string MissingRuntimeMessage() {
  return "Calventa cannot start: the Microsoft Edge WebView2 Runtime is not installed on this computer.\n\n"
         "Get the Evergreen WebView2 Runtime from "
         "https://developer.microsoft.com/microsoft-edge/webview2/ , install it, and start Calventa again.";
}

bool MeansRuntimeMissing(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) ||
         hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED);
}

std::string StartFailureMessage(HRESULT hr, const std::string& what) {
  if (MeansRuntimeMissing(hr)) return MissingRuntimeMessage();
  return strprintf("Calventa cannot show its window: %s failed (0x%08lx).", what.c_str(),
                   static_cast<unsigned long>(hr));
}

void ShowStartFailure(const std::string& text) {
  // A script that reads our output (an installer's check, a test) gets the
  // words there; a box would wait for a click that never comes.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  // A console is FILE_TYPE_CHAR and so still leads to the message box.
  DWORD type = err && err != INVALID_HANDLE_VALUE ? GetFileType(err) : FILE_TYPE_UNKNOWN;
  if (type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return;
  }
  MessageBoxW(nullptr, win::wide(text).c_str(), L"Calventa", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void OpenInDefaultBrowser(const std::wstring& uri) {
  if (!OpensExternally(win::narrow(uri))) return;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = uri.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) debugPrintf("open in the default browser: %s", win::errorText(GetLastError()).c_str());
}

bool OpensExternally(std::string_view uri) {
  std::string lower = toLowerAscii(uri.substr(0, 8));
  return startsWith(lower, "https://") || startsWith(lower, "http://");
}

Result<CreateEnvironmentFunction> LoadWebView2Loader() {
  wchar_t exe[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // A full buffer means the path was cut short.
  if (n == 0 || n >= MAX_PATH) return Error("the program's own folder is unknown");
  std::wstring path(exe, n);
  // C:\App\x.exe keeps its first 7 characters, C:\App\, with the separator.
  path.erase(path.find_last_of(L"\\/") + 1);
  path += L"WebView2Loader.dll";
  // The full path pins the file, and the flag makes the DLL's own dependencies resolve from its
  // folder. The module is not freed here, so the returned function pointer stays valid.
  HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loader) return Error("WebView2Loader.dll beside the program: " + win::errorText(GetLastError()));
  auto fn = reinterpret_cast<CreateEnvironmentFunction>(
      reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!fn) return Error("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
  return fn;
}

std::wstring WebViewDataFolder() {
  PWSTR local = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) && local)
    folder = std::wstring(local) + L"\\Calventa\\WebView2";
  // Needed even when the call failed; a null pointer is fine here.
  CoTaskMemFree(local);
  return folder;
}

}  // namespace calventa::platform
