// The Windows window shell: a frameless, transparent top-level window with
// the page in a WebView2 web view, over the neutral page host (src/host).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/shell_runner.h"

namespace calventa::platform {

struct WebView2ShellOptions {
  // Hands a web address to the default browser (ShellExecuteExW by default).
  std::function<void(const std::wstring& uri)> openExternally;
  // Tells the user why the shell cannot start (a message box by default).
  std::function<void(const std::string& message)> tellUser;
};

std::shared_ptr<ShellRunner> MakeWebView2Shell(WebView2ShellOptions options = {});

}  // namespace calventa::platform
