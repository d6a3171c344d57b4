// UTF-8 decoding and encoding of single code points, strict about overlong
// forms, surrogates and truncated sequences.
#pragma once

#include <string>
#include <string_view>

namespace calventa {

// Decodes one sequence at s[i]; returns its length, or 0 when it is invalid.
size_t decodeUTF8(std::string_view s, size_t i, char32_t& out);
void encodeUTF8(char32_t cp, std::string& out);

}  // namespace calventa
