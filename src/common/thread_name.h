// Names the calling thread for debuggers and process listings (at most 15
// characters are kept). The backend supplies it; a no-op where unsupported.
#pragma once

namespace calventa {

void nameThisThread(const char* name);

}  // namespace calventa
