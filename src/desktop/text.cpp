#include "desktop/text.h"

#include <locale>

#include "common/utf8.h"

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

bool isSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool validUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t n = decodeUTF8(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lowerUnicode(std::string_view s) {
  const auto* ct = unicodeCType();
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // Most names are ASCII: those bytes need no decoding.
    char c = s[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
      ++i;
      continue;
    }
    char32_t cp;
    size_t n = decodeUTF8(s, i, cp);
    if (n == 0) {
      out += s[i++];
      continue;
    }
    i += n;
    if (cp < 0x80) {
      if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    } else if (ct && sizeof(wchar_t) >= 4) {
      char32_t lower = static_cast<char32_t>(ct->tolower(static_cast<wchar_t>(cp)));
      if (lower <= 0x10FFFF && !(lower >= 0xD800 && lower <= 0xDFFF)) cp = lower;
    }
    encodeUTF8(cp, out);
  }
  return out;
}

std::string collapseSpace(std::string_view s) {
  std::string out;
  bool pending = false;
  for (char c : s) {
    if (isSpaceByte(c)) {
      pending = !out.empty();
      continue;
    }
    if (pending) out += ' ';
    pending = false;
    out += c;
  }
  return out;
}

}  // namespace calventa::desktop
