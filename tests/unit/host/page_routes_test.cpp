// What the shell's scheme answers: bundled page files, and icons by hash.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "desktop/icon_store.h"
#include "host/page_routes.h"

namespace calventa::host {
namespace {

// Lets a test look headers up by name. If a name came twice the last value would win, and a
// missing header reads as an empty text, so its check fails plainly.
std::map<std::string, std::string> headersOf(const PageResponse& r) {
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : r.headers) out[name] = value;
  return out;
}

TEST(PageRoutesTest, AnIconAddressServesItsPngForGood) {
  desktop::IconStore store;
  // These eight bytes are the PNG signature. The body must come back byte for byte, line breaks
  // and control bytes included.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  std::string address = store.Put(png);
  // With a second icon in the store, the lookup has to choose by hash and cannot simply give back
  // the latest one.
  store.Put("another icon");
  IconLookup lookup = [&](const std::string& hash) { return store.Find(hash); };

  // The page asks for the address; the scheme hands the handler its path.
  ASSERT_EQ(address.rfind("calventa://app", 0), 0u);
  // Cutting off the scheme and host leaves the path with its leading slash, the form the router
  // takes.
  PageResponse r = RoutePagePath(address.substr(std::string("calventa://app").size()), lookup);
  ASSERT_EQ(r.status, 200);
  ASSERT_TRUE(r.body);
  EXPECT_EQ(*r.body, png);
  EXPECT_EQ(r.contentType, "image/png");
  auto h = headersOf(r);
  // The address is made from the icon's hash, so a changed icon gets a new address and the old
  // answer may be kept for a year.
  EXPECT_EQ(h["Cache-Control"], "public, max-age=31536000, immutable");
  EXPECT_EQ(h["Content-Security-Policy"], kPageContentSecurityPolicy);
  EXPECT_EQ(h["X-Content-Type-Options"], "nosniff");
}

TEST(PageRoutesTest, UnknownOrMalformedIconsAreNotFound) {
  desktop::IconStore store;
  store.Put("known");
  IconLookup lookup = [&](const std::string& hash) { return store.Find(hash); };
  // The first path is well formed but unknown. The others are malformed: a short hash, capital
  // letters, no name at all, and a step out of the folder.
  for (std::string path : std::vector<std::string>{
           "/icons/" + std::string(64, 'b') + ".png", "/icons/abc.png",
           "/icons/" + std::string(64, 'B') + ".png", "/icons/", "/icons/../index.html"}) {
    PageResponse r = RoutePagePath(path, lookup);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_FALSE(r.body) << path;
  }
  // Without a store nothing is served.
  EXPECT_EQ(RoutePagePath("/icons/" + std::string(64, 'b') + ".png", nullptr).status, 404);
}

TEST(PageRoutesTest, PageFilesKeepTheirPolicyAndAreNotCached) {
  struct Case {
    std::string path, resource, type;
  } cases[] = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/assets/app.css", "/assets/app.css", "text/css"},
      {"/assets/calventa-orb.png", "/assets/calventa-orb.png", "image/png"},
  };
  for (const auto& c : cases) {
    PageResponse r = RoutePagePath(c.path, nullptr);
    EXPECT_EQ(r.status, 200) << c.path;
    // For page files the router gives no bytes, only the bundled file to load and its type. That
    // is why it can work here without an icon lookup.
    EXPECT_FALSE(r.body);
    EXPECT_EQ(r.resourcePath, c.resource);
    EXPECT_EQ(r.contentType, c.type);
    auto h = headersOf(r);
    EXPECT_EQ(h["Content-Security-Policy"], kPageContentSecurityPolicy);
    // A page file keeps its address when its content changes, so a stored copy could be out of
    // date.
    EXPECT_EQ(h["Cache-Control"], "no-store");
  }
  // A path that climbs out with ".." is refused and not shortened to some other file.
  EXPECT_EQ(RoutePagePath("/assets/../../etc/passwd", nullptr).status, 404);
}

}  // namespace
}  // namespace calventa::host
