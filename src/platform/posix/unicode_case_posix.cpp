// Lower case from the C library's Unicode tables, whatever the process
// locale is; only ASCII is lowered where the system has no UTF-8 locale.
#include <locale>

#include "desktop/unicode_case.h"

namespace calventa::desktop {

namespace {

// The C library's Unicode tables, whatever the process locale is; null when
// the system has no UTF-8 locale (then only ASCII letters are lowered).
const std::ctype<wchar_t>* unicodeCType() {
  // Kept for the life of the process (never destroyed, so usable from any
  // thread until exit); held here so it stays reachable, not leaked.
  static const std::locale* kept = []() -> const std::locale* {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      try {
        return new std::locale(name);
      } catch (const std::exception&) {
      }
    }
    return nullptr;
  }();
  static const std::ctype<wchar_t>* facet =
      kept ? &std::use_facet<std::ctype<wchar_t>>(*kept) : nullptr;
  return facet;
}

}  // namespace

char32_t lowerCodePoint(char32_t cp) {
  const auto* ct = unicodeCType();
  if (!ct || sizeof(wchar_t) < 4) return cp;
  return static_cast<char32_t>(ct->tolower(static_cast<wchar_t>(cp)));
}

}  // namespace calventa::desktop
