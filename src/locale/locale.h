// The program speaks "zh-CN" or "en-US"; every system locale maps to one.
#pragma once

#include <string>
#include <string_view>

namespace calventa::locale {

std::string Normalize(std::string_view tag);
// Normalize of the system's locale name.
std::string Detect();

}  // namespace calventa::locale
