// Owner markers as small files under %LOCALAPPDATA%\Calventa, which outlives a
// logout (a crash at the end of a session is mended at the next).
#pragma once

#include <memory>
#include <string>

#include "platform/owner_marker.h"

namespace calventa::platform {

std::shared_ptr<OwnerMarker> MakeWindowsStateFileMarker(const std::string& name);
// A marker at an exact path (tests).
std::shared_ptr<OwnerMarker> MakeWindowsFileMarker(const std::string& path);

// The creation time of a running process (100 ns units since 1601), which
// tells it from a later one given the same id; empty when it cannot be read.
std::string WindowsProcessInstance(int64_t pid);

}  // namespace calventa::platform
