// The page and the bridge, embedded in the executable as resources.
#pragma once

#include <string>
#include <string_view>

namespace calventa::platform {

// The bytes of a page file ("/index.html"); empty when the build has none.
// Resources stay mapped for the life of the process: no copy is made.
std::string_view PageResource(const std::string& path);
// bridge.js as the build embedded it.
std::string_view BridgeResource();

}  // namespace calventa::platform
