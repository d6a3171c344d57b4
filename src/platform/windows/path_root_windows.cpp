// Roots of Windows paths in the inventory's "/" form: a drive ("C:/"), a
// share ("//server/share/") or the current drive's root ("/").
#include "desktop/paths.h"

namespace calventa::desktop {

size_t pathRootLength(std::string_view path) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && path[2] == '/') return 3;
  if (path.size() >= 3 && path[0] == '/' && path[1] == '/' && path[2] != '/') {
    size_t server = path.find('/', 2);
    size_t share = server == std::string_view::npos ? server : path.find('/', server + 1);
    // "//server/share/"; anything less is the plain root with doubled slashes.
    if (server != std::string_view::npos && share != server + 1)
      return share == std::string_view::npos ? path.size() : share + 1;
  }
  return !path.empty() && path.front() == '/' ? 1 : 0;
}

}  // namespace calventa::desktop
