#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sidebar/text.h"

namespace calventa::sidebar {
namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

TEST(NormalizeSnippet, Cases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"<b>Markets</b>   rally &amp; rebound", "Markets rally & rebound"},
      // Encoded tags are decoded after tags are removed, so they stay as text.
      {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
      {"<p class=\"x\"\nid=\"y\">multi-line tag</p>", "multi-line tag"},
      {"a\t\tb\n\nc\r\fd", "a b c d"},
      {"  \n trimmed \n ", "trimmed"},
      {"\xC2\xA0nbsp at ends\xC2\xA0", "nbsp at ends"},
      {"&nbsp;lead", "lead"},
      {"x < y and no close", "x < y and no close"},
      {"a <b>c", "a c"},  // a tag becomes a space; the run collapses
      {"won&#8217;t &#x2019; &#X41;", "won\xE2\x80\x99t \xE2\x80\x99 A"},
      {"&copy 2026 &ampx &unknown; &", "\xC2\xA9 2026 &x &unknown; &"},
      {"[&#8230;]", "[\xE2\x80\xA6]"},
      {"<img src=\"a.png\"/>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeSnippet(c.in), c.want) << c.in;
}

TEST(HtmlUnescape, NumericReferencesFollowBrowsers) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"&#0;", "\xEF\xBF\xBD"},
      {"&#128;", "\xE2\x82\xAC"},        // read as Windows-1252
      {"&#xD800;", "\xEF\xBF\xBD"},      // surrogate
      {"&#1114112;", "\xEF\xBF\xBD"},    // past Unicode
      {"&#99999999999999999999;", "\xEF\xBF\xBD"},
      {"&#1;x", "x"},                    // control characters vanish
      {"&#65", "A"},                     // ";" is optional
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},
      {"&lt&gt", "<>"},
  };
  for (const auto& c : cases) EXPECT_EQ(htmlUnescape(c.in), c.want) << c.in;
}

TEST(TruncateText, ByteLimits) {
  std::string s140(140, 'a');
  EXPECT_EQ(truncateText(s140, 140), s140) << "a 140-byte text stays whole";

  std::string s200(200, 'b');
  std::string got = truncateText(s200, 140);
  EXPECT_EQ(got, std::string(139, 'b') + kEllipsis);

  // "é" is two bytes; put one across the 139-byte cut.
  std::string split = std::string(138, 'c') + "\xC3\xA9" + std::string(60, 'd');
  got = truncateText(split, 140);
  EXPECT_EQ(got, std::string(138, 'c') + kEllipsis);

  // White space before the cut is trimmed.
  std::string spaced = std::string(130, 'e') + "         " + std::string(50, 'f');
  EXPECT_EQ(truncateText(spaced, 140), std::string(130, 'e') + kEllipsis);

  // A CJK text: three-byte characters, the cut moves back to 138 bytes.
  std::string cjk;
  for (int i = 0; i < 60; ++i) cjk += "\xE4\xB8\xAD";
  got = truncateText(cjk, 140);
  EXPECT_EQ(got.size(), 138u + 3u);
  EXPECT_EQ(got.substr(138), kEllipsis);
}

TEST(ParseFeedTime, Forms) {
  struct Case {
    const char* in;
    std::optional<int64_t> want;
  } cases[] = {
      // 1. RFC 1123, numeric zone
      {"Wed, 16 Aug 2023 05:41:28 +0000", 1692164488},
      {"Fri, 01 May 2026 10:00:00 +0200", 1777622400},
      // 2. RFC 1123, zone in letters (UTC whatever the letters)
      {"Mon, 19 May 2025 12:54:42 GMT", 1747659282},
      {"mon, 19 MAY 2025 12:54:42 EST", 1747659282},
      {"Sun, 19 May 2025 12:54:42 GMT", 1747659282},  // weekday not checked
      {"  Mon, 19 May 2025 12:54:42 GMT \n", 1747659282},
      {"Thu, 29 Feb 2024 23:59:59 GMT", 1709251199},
      // 3. RFC 822, numeric zone; two-digit years
      {"01 May 26 09:30 -0700", 1777653000},
      {"01 May 70 00:00 +0000", 10368000},
      {"01 Jan 69 00:00 +0000", -31536000},
      {"01 Jan 68 00:00 +0000", 3092601600},
      // 4. RFC 822, zone in letters
      {"01 May 26 09:30 EST", 1777627800},
      // 5. RFC 3339
      {"2026-05-01T08:15:30Z", 1777623330},
      {"2026-05-01T08:15:30.25Z", 1777623330},
      {"2026-05-01T10:15:30+02:00", 1777623330},
      // none
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"Fri, 1 May 2026 12:00:00 GMT", std::nullopt},  // one-digit day
      {"1 May 26 09:30 GMT", std::nullopt},
      {"not a date", std::nullopt},
      {"Mon, 19 May 2025 12:54:42", std::nullopt},
      {"Mon, 19 May 2025 12:54:42 GMT extra", std::nullopt},
      {"Mon, 31 Feb 2025 12:00:00 GMT", std::nullopt},
      {"Mon, 19 May 2025 24:00:00 GMT", std::nullopt},
      {"Mon, 19 Foo 2025 12:00:00 GMT", std::nullopt},
      {"2026-05-01 08:15:30Z", std::nullopt},
      {"2026-05-01T08:15:30", std::nullopt},
      {"2026-05-01", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseFeedTime(c.in), c.want) << c.in;
}

TEST(SanitizeUtf8, ReplacesInvalidBytes) {
  EXPECT_EQ(sanitizeUtf8("ok \xE2\x80\x99"), "ok \xE2\x80\x99");
  EXPECT_EQ(sanitizeUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(sanitizeUtf8("\xC3"), "\xEF\xBF\xBD");             // cut sequence
  EXPECT_EQ(sanitizeUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
  EXPECT_EQ(sanitizeUtf8("\xED\xA0\x80"),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

}  // namespace
}  // namespace calventa::sidebar
