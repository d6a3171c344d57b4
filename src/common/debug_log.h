// The life-cycle debug log, shared by both processes of a user.
#pragma once

#include <string>

#include "common/strings.h"

namespace calventa {

// Opens (and truncates) the log at path. Failure leaves the log closed.
bool openDebugLog(const std::string& path);
void closeDebugLog();
bool debugLogOpen();
// The per-user default: calventa_debug.log in the runtime folder, else the temp folder.
std::string defaultDebugLogPath();

// Appends one line "YYYY/MM/DD HH:MM:SS message"; silent when the log is closed.
void debugPrintf(const char* fmt, ...) CALVENTA_PRINTF(1, 2);

// "YYYY/MM/DD HH:MM:SS" of the local time now.
std::string localTimestamp();

}  // namespace calventa
