/*
 * Looks up embedded files by path in a table built from page.inc, or the bridge by its fixed id,
 * and returns views straight into the executable's own resource data.
 */
#include "platform/windows/page_resources_windows.h"

#include <windows.h>

#include <cstring>

namespace calventa::platform {

namespace {

struct Entry {
  const char* path;
  int id;
};

constexpr Entry kPage[] = {
#include "page.inc"
};
constexpr int kBridgeId = 100;

// The view takes its length from the resource, as the data need not end in a NUL. A failure at any
// step gives an empty view, the same as an empty resource.
std::string_view resource(int id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return {};
  return {static_cast<const char*>(data), SizeofResource(nullptr, found)};
}

}  // namespace

std::string_view PageResource(const std::string& path) {
  for (const Entry& e : kPage)
    if (path == e.path) return resource(e.id);
  return {};
}

std::string_view BridgeResource() { return resource(kBridgeId); }

}  // namespace calventa::platform
