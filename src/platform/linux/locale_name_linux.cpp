#include <cstdlib>

#include "platform/locale_name.h"

namespace calventa::platform {

std::string SystemLocaleName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "";
}

}  // namespace calventa::platform
