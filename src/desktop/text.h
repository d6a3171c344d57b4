// Text helpers of the inventory: UTF-8 checks and Unicode lower-casing.
#pragma once

#include <string>
#include <string_view>

namespace calventa::desktop {

bool validUTF8(std::string_view s);
// Lower-cases every character with a Unicode lower-case mapping; bytes
// that are not valid UTF-8 are kept as they are.
std::string lowerUnicode(std::string_view s);
// Trims both ends and turns every run of white space inside into one space.
std::string collapseSpace(std::string_view s);

}  // namespace calventa::desktop
