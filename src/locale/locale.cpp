#include "locale/locale.h"

#include "common/strings.h"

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

std::string SystemLocaleName(const Environment& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto v = env.get(name);
    if (v && !v->empty()) return *v;
  }
  return "";
}

std::string Detect(const Environment& env) { return Normalize(SystemLocaleName(env)); }

}  // namespace calventa::locale
