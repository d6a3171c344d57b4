// Lower case from the system's invariant-culture tables.
#include <windows.h>

#include "desktop/unicode_case.h"

namespace calventa::desktop {

// A mapping to anything but one code point, or a failed call (0), gives cp back unchanged.
char32_t lowerCodePoint(char32_t cp) {
  wchar_t in[2], out[4];
  int n;
  if (cp < 0x10000) {
    in[0] = static_cast<wchar_t>(cp);
    n = 1;
  } else {
    // U+10400 gives v = 0x400, so the pair is D801 DC00.
    char32_t v = cp - 0x10000;
    in[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
    in[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
    n = 2;
  }
  int got = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, n, out, 4, nullptr, nullptr, 0);
  if (got == 1) return out[0];
  // The pair D801 DC28 decodes to 0x10000 + (1 << 10) + 0x28 = 0x10428.
  if (got == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
    return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (out[1] - 0xDC00);
  return cp;
}

}  // namespace calventa::desktop
