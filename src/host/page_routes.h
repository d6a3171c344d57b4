// What the shell's scheme answers for a path of the page's origin: the
// bundled page files, and the inventory's icons by their content hash.
// Free of GTK so that the rules can be tested alone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace calventa::host {

struct PageResponse {
  int status = 404;  // 200 or 404
  std::string contentType;
  std::shared_ptr<const std::string> body;  // null: the bundled resource named by resourcePath
  std::string resourcePath;                 // under the bundle's root, for bundled files
  std::vector<std::pair<std::string, std::string>> headers;
  std::string reason;  // why not found
};

// The PNG stored under a hash, or null.
using IconLookup = std::function<std::shared_ptr<const std::string>(const std::string& hash)>;

extern const char* const kPageContentSecurityPolicy;

const char* PageMimeFor(const std::string& path);

// path as the request gives it ("/index.html", "/icons/<hash>.png").
PageResponse RoutePagePath(std::string path, const IconLookup& icons);

}  // namespace calventa::host
