// Small text helpers shared by every module.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace calventa {

// printf-style formatting into a std::string.
std::string strprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vstrprintf(const char* fmt, va_list ap);

// An Error built with printf-style formatting.
Error errorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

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
