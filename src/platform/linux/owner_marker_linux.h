// Owner markers as small files in the user's state folder, which outlives a
// logout (a crash at the end of a session must still be mended at the next).
#pragma once

#include <memory>
#include <string>

#include "platform/owner_marker.h"

namespace calventa::platform {

// $XDG_STATE_HOME/Calventa/NAME, else ~/.local/state/Calventa/NAME.
std::shared_ptr<OwnerMarker> NewStateFileMarker(const std::string& name);
// A marker at an exact path (tests).
std::shared_ptr<OwnerMarker> NewFileMarker(const std::string& path);

// "boot id/start time" of a running process; empty when it cannot be read.
std::string ProcessInstance(int64_t pid);

}  // namespace calventa::platform
