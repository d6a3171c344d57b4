// What the web view may load: only the page's own documents. Item cards are
// links to file:// addresses, and a drop or a middle click would follow them;
// the host opens items through OpenDesktopItem instead.
#pragma once

#include <string_view>

namespace calventa::host {

enum class NavigationKind { SameView, NewWindow };

// origin: the page's own scheme and host with its trailing slash.
inline bool NavigationAllowed(NavigationKind kind, std::string_view uri, std::string_view origin) {
  if (kind == NavigationKind::NewWindow) return false;
  return !origin.empty() && uri.size() >= origin.size() && uri.substr(0, origin.size()) == origin;
}

}  // namespace calventa::host
