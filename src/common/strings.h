// Small text helpers shared by every module.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

// The printf checks of the formatter the library really uses: mingw's own
// (C99, %zu and %lld) rather than the old system one GCC assumes for Windows.
#ifdef __MINGW_PRINTF_FORMAT
#define CALVENTA_PRINTF(fmt, first) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, first)))
#else
#define CALVENTA_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#endif

namespace calventa {

// printf-style formatting into a std::string.
std::string strprintf(const char* fmt, ...) CALVENTA_PRINTF(1, 2);
std::string vstrprintf(const char* fmt, va_list ap);

// An Error built with printf-style formatting.
Error errorf(const char* fmt, ...) CALVENTA_PRINTF(1, 2);

std::string trimSpace(std::string_view s);
std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
bool equalFoldAscii(std::string_view a, std::string_view b);
std::vector<std::string> splitString(std::string_view s, char sep);

// A text in double quotes with Go-style escapes: the "%q" of our messages.
std::string quote(std::string_view s);

// "true" or "false": the "%t" of our messages.
inline const char* boolText(bool b) { return b ? "true" : "false"; }

}  // namespace calventa
