// The debug log's file, written by both processes of a user. The backend
// supplies it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace calventa {

// Opens path for appending, truncated, created private to the user, never
// through a link; -1 on failure.
intptr_t openLogFile(const std::string& path);
// One write per line, so lines of two processes never interleave.
void appendLogLine(intptr_t file, std::string_view line);
void closeLogFile(intptr_t file);

}  // namespace calventa
