/*
 * Works out where an HTTP redirect leads and splits a URL into host and decoded path. Redirect
 * targets are resolved as text against the base URL, and a result that is not http or https is
 * refused with an empty optional. Splitting leaves the parsing to WinHTTP and then decodes the
 * path here.
 */
#include "platform/windows/http_urls.h"

#include <windows.h>
// windows.h first
#include <winhttp.h>

#include <cctype>
#include <string_view>

#include "platform/windows/wide.h"
#include "sidebar/http.h"

namespace calventa::sidebar {

namespace {

// Only s is lowercased, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::optional<std::string> resolveLocation(const std::string& base, const std::string& location) {
  std::string next;
  // A colon before the first slash marks a scheme: "mailto:x" is absolute, "a/b:c" is relative.
  if (location.find("://") != std::string::npos || location.find(':') < location.find('/')) {
    next = location;
  } else {
    size_t scheme = base.find("://");
    size_t pathStart = base.find('/', scheme + 3);
    std::string origin = base.substr(0, pathStart);
    if (location.rfind("//", 0) == 0) {
      next = base.substr(0, scheme + 1) + location;
    } else if (!location.empty() && location[0] == '/') {
      next = origin + location;
    } else {
      std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
      path = path.substr(0, path.find_first_of("?#"));
      next = origin + path.substr(0, path.rfind('/') + 1) + location;
    }
  }
  if (!startsWithNoCase(next, "http://") && !startsWithNoCase(next, "https://")) return std::nullopt;
  return next;
}

std::optional<UrlParts> splitURL(const std::string& url) {
  std::wstring w = win::wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 asks for pointers into w instead of copies, so w must outlive parts.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(w.c_str(), 0, 0, &parts)) return std::nullopt;
  UrlParts out;
  out.host = win::narrow(std::wstring_view(parts.lpszHostName, parts.dwHostNameLength));
  std::string raw = win::narrow(std::wstring_view(parts.lpszUrlPath, parts.dwUrlPathLength));
  // Percent-decoded, as the skip rules compare plain paths.
  for (size_t i = 0; i < raw.size(); ++i) {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // "%41" becomes 4 * 16 + 1 = 65, "A"; an incomplete or non-hex escape stays as written.
    if (raw[i] == '%' && i + 2 < raw.size() + 0 && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
      out.path += static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]));
      i += 2;
    } else {
      out.path += raw[i];
    }
  }
  return out;
}

}  // namespace calventa::sidebar
