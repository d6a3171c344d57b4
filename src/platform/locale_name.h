// The system's locale name, as the platform spells it ("zh_CN.UTF-8", "en-US").
#pragma once

#include <string>

namespace calventa::platform {

std::string SystemLocaleName();

}  // namespace calventa::platform
