/*
 * Checks, lower-cases and tidies UTF-8 text in single passes, with no shared state. Both decoding
 * loops advance by the length decodeUTF8 returns and take 0 as an invalid byte: validUTF8 gives up
 * there, lowerUnicode copies that one byte and goes on.
 */
#include "desktop/text.h"

#include "common/utf8.h"
#include "desktop/unicode_case.h"

namespace calventa::desktop {

namespace {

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
    } else {
      char32_t lower = lowerCodePoint(cp);
      // A surrogate or a value past U+10FFFF is no character, so such a mapping is dropped and cp
      // kept.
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
      // A space is only noted here and written before the next other byte, so runs at both ends
      // vanish: " a \t b " gives "a b".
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
