// The user a process or pipe peer runs as.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace calventa::win {

// The current process's user SID in its "S-1-5-..." form; empty on failure.
const std::wstring& currentUserSidString();
// Whether the process runs as the current user. False when that cannot be told.
bool processIsCurrentUser(DWORD pid);

}  // namespace calventa::win
