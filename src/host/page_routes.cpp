/*
 * Maps a path of the page to a response: an icon's PNG bytes, the path of a resource with its
 * type, or a refusal with a reason and no headers. RoutePagePath settles the path first, then
 * splits icons from the other documents, whose type PageMimeFor takes from the ending.
 */
#include "host/page_routes.h"

#include "common/strings.h"
#include "desktop/icon_store.h"

namespace calventa::host {

const char* const kPageContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "script-src 'self'; connect-src 'none'; object-src 'none'; base-uri 'none'; "
    "frame-src 'none'; form-action 'none'";

const char* PageMimeFor(const std::string& path) {
  if (endsWith(path, ".html")) return "text/html";
  if (endsWith(path, ".css")) return "text/css";
  if (endsWith(path, ".js") || endsWith(path, ".mjs")) return "text/javascript";
  if (endsWith(path, ".png")) return "image/png";
  if (endsWith(path, ".svg")) return "image/svg+xml";
  if (endsWith(path, ".json")) return "application/json";
  if (endsWith(path, ".woff2")) return "font/woff2";
  if (endsWith(path, ".ico")) return "image/x-icon";
  return "application/octet-stream";
}

PageResponse RoutePagePath(std::string path, const IconLookup& icons) {
  PageResponse r;
  if (path.empty() || path == "/") path = "/index.html";
  // Two dots are refused anywhere, so "/a..b.js" fails as "/../x" does.
  if (path.find("..") != std::string::npos) {
    r.reason = "bad path: " + path;
    return r;
  }
  r.headers.emplace_back("Content-Security-Policy", kPageContentSecurityPolicy);
  // With nosniff a browser rejects scripts and styles of the wrong type, so the endings in
  // PageMimeFor matter.
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (startsWith(path, "/icons/")) {
    auto hash = desktop::IconHashOfPath(path);
    // An unparsable path, an empty lookup and an unknown hash all end as a null png.
    auto png = hash && icons ? icons(*hash) : nullptr;
    if (!png) {
      r.reason = "not found: " + path;
      r.headers.clear();
      return r;
    }
    // The address names its content: it can be kept for good.
    r.status = 200;
    r.contentType = "image/png";
    r.body = std::move(png);
    r.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    return r;
  }
  r.status = 200;
  r.contentType = PageMimeFor(path);
  r.resourcePath = path;
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

}  // namespace calventa::host
