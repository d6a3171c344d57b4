// Reading and writing a local stream socket within a deadline for the
// whole exchange, however slowly the peer sends or takes the bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace calventa::platform {

using SteadyClock = std::chrono::steady_clock;

// Reads until a line feed, EOF, cap bytes or the deadline; gives the text
// before the line feed. wakeFd (when not -1) becoming readable ends it early.
// complete tells whether a line feed or the end of the stream was reached.
std::string readLine(int fd, size_t cap, SteadyClock::time_point deadline, int wakeFd = -1,
                     bool* complete = nullptr);

// Writes all of text unless the deadline passes, an error occurs or wakeFd
// becomes readable first; true when all was written.
bool writeAll(int fd, const std::string& text, SteadyClock::time_point deadline, int wakeFd = -1);

}  // namespace calventa::platform
