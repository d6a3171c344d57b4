// Bounded reads and writes on overlapped pipe handles: every call ends by
// its deadline, or at once when the wake event is set.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

namespace calventa::win {

using SteadyClock = std::chrono::steady_clock;

// One line without its line break (or what came before the peer closed, or
// the deadline). complete: a line break or the peer's close ended it.
std::string readPipeLine(HANDLE pipe, size_t cap, SteadyClock::time_point deadline,
                         HANDLE wake = nullptr, bool* complete = nullptr);
bool writePipe(HANDLE pipe, const std::string& text, SteadyClock::time_point deadline,
               HANDLE wake = nullptr);
// Waits for the peer to close its end, so a reply is never cut off by
// closing ours first; false when the deadline or the wake came first.
bool waitForPipeClose(HANDLE pipe, SteadyClock::time_point deadline, HANDLE wake = nullptr);

}  // namespace calventa::win
