// The program's own icon: the first icon group among its resources, whatever
// its id, at a given size.
#pragma once

#include <windows.h>

namespace calventa::platform {

// Null when the program carries no icon (the caller picks a fallback). size 0:
// the system's default icon size. The icon is shared: never destroyed.
HICON LoadProgramIcon(int size);

}  // namespace calventa::platform
