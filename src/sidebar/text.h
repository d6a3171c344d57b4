// Text helpers of the news feeds: plain text out of feed markup, byte-length
// truncation, HTML character references and the feeds' date forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calventa::sidebar {

// Tags become spaces, character references are decoded, white space is
// trimmed and runs of it collapsed to one space.
std::string normalizeSnippet(std::string_view text);

// A text of more than limit bytes is cut at limit - 1 bytes (never inside a
// character), trimmed at the end and given "…" (three bytes).
std::string truncateText(std::string_view text, size_t limit);

// Unix seconds of an RFC 1123, RFC 822 (numeric or letter zone) or RFC 3339
// time; none for anything else.
std::optional<int64_t> parseFeedTime(std::string_view text);

// Decodes named and numeric character references as HTML does.
std::string htmlUnescape(std::string_view text);

// Replaces each byte that is not part of valid UTF-8 with U+FFFD.
std::string sanitizeUtf8(std::string_view text);

// Valid UTF-8 without the C0 and C1 control characters and DEL (the white
// space among them becomes a space): nothing a feed sends may reach the page
// as a control character, nor grow six-fold as a JSON escape.
std::string dropControlCharacters(std::string_view text);

// Trims ASCII and Unicode white space at both ends.
std::string trimUnicodeSpace(std::string_view text);

}  // namespace calventa::sidebar
