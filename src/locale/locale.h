// The program speaks "zh-CN" or "en-US"; every system locale maps to one.
#pragma once

#include <string>
#include <string_view>

#include "common/environment.h"

namespace calventa::locale {

std::string Normalize(std::string_view tag);
// The system's locale name as the environment gives it: the first set of
// LC_ALL, LC_MESSAGES and LANG ("zh_CN.UTF-8"), or empty.
std::string SystemLocaleName(const Environment& env);
// Normalize of the system's locale name.
std::string Detect(const Environment& env);

}  // namespace calventa::locale
