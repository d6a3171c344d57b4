// What the WebView2 shell settles before it creates a web view: the browser
// arguments, the loader, the user data folder, the message for a machine
// without the runtime, and which addresses leave for the default browser.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace calventa::platform {

extern const char* const kDefaultBrowserArguments;

// The value WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS gets when it is current
// (null: unset); nothing when the user's own value stays.
std::optional<std::string> BrowserArgumentsToSet(const char* current);
// Sets it for this process, and so for the web view's browser processes.
void ApplyDefaultBrowserArguments();

// What the user is told when no runtime can be found, with where to get it.
std::string MissingRuntimeMessage();
// Whether a failure to create the environment means the runtime is missing.
bool MeansRuntimeMissing(HRESULT hr);
// What the user is told when the web view cannot be made (what failed, and how).
std::string StartFailureMessage(HRESULT hr, const std::string& what);
// A message box with that text.
void ShowStartFailure(const std::string& text);

// Only web addresses are handed to the default browser: anything else the
// shell would run as a program or a file.
bool OpensExternally(std::string_view uri);
// Hands a web address to the default browser; anything else is refused.
void OpenInDefaultBrowser(const std::wstring& uri);

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// WebView2Loader.dll from the program's own folder, never from the search path.
Result<CreateEnvironmentFunction> LoadWebView2Loader();

// %LOCALAPPDATA%\Calventa\WebView2; empty when the folder is unknown.
std::wstring WebViewDataFolder();

}  // namespace calventa::platform
