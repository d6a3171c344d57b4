#include "locale/locale.h"

#include "common/strings.h"
#include "platform/locale_name.h"

namespace calventa::locale {

std::string Normalize(std::string_view tag) {
  std::string t = toLowerAscii(trimSpace(tag));
  if (t.empty()) return "en-US";
  for (char& c : t)
    if (c == '_') c = '-';
  if (auto dot = t.find('.'); dot != std::string::npos) t.resize(dot);
  if (auto at = t.find('@'); at != std::string::npos) t.resize(at);
  return startsWith(t, "zh") ? "zh-CN" : "en-US";
}

std::string Detect() { return Normalize(platform::SystemLocaleName()); }

}  // namespace calventa::locale
