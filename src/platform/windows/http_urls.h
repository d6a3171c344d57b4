// Addresses for the WinHTTP client: the redirects it follows itself.
#pragma once

#include <optional>
#include <string>

namespace calventa::sidebar {

// The absolute address a Location header names from base; empty when it
// leaves http(s).
std::optional<std::string> resolveLocation(const std::string& base, const std::string& location);

}  // namespace calventa::sidebar
