/*
 * Turns feed markup into plain text and feed dates into Unix seconds. normalizeSnippet chains the
 * text steps: tags out, references decoded, ends trimmed, runs of white space collapsed. The
 * character scans use decodeRune, which gives a bad byte the length one, so they move on over
 * broken input. parseFeedTime tries fixed layouts in turn; each is a chain of Cursor steps that
 * must reach the end of the text, and toUnix then checks the date.
 */
#include "sidebar/text.h"

#include "common/utf8.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

namespace calventa::sidebar {

namespace {

// One row of the reference table. The name is without "&" but keeps its ";" where it has one,
// because htmlUnescape looks up both spellings.
struct Entity {
  std::string_view name;
  std::string_view value;
};

constexpr Entity kEntities[] = {
#include "sidebar/html_entities.inc"
};

const Entity* findEntity(std::string_view name) {
  // A binary search: the table must be sorted by name in byte order, or names that are present are
  // missed.
  auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                             [](const Entity& e, std::string_view n) { return e.name < n; });
  if (it != std::end(kEntities) && it->name == name) return it;
  return nullptr;
}

// One code point at s[i]: (code point, byte length), or (-1, 1) for a byte
// that does not start a valid sequence.
std::pair<int32_t, size_t> decodeRune(std::string_view s, size_t i) {
  char32_t cp = 0;
  size_t n = decodeUTF8(s, i, cp);
  if (n == 0) return {-1, 1};
  return {static_cast<int32_t>(cp), n};
}

void appendUtf8(std::string& out, uint32_t cp) { encodeUTF8(static_cast<char32_t>(cp), out); }

bool isUnicodeSpace(int32_t cp) {
  switch (cp) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Leaves out '\v', which isUnicodeSpace includes: a vertical tab is trimmed at the ends of a
// snippet but kept inside it.
bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Walks back one character at a time, over at most three continuation bytes to a start, then
// decodes forward. For the bytes 61 C2 A0 ("a" and U+00A0) end goes from 3 to 1.
size_t trimmedEnd(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4)
      --start;
    auto [cp, n] = decodeRune(s, start);
    if (cp < 0 || start + n != end || !isUnicodeSpace(cp)) break;
    end = start;
  }
  return end;
}

// References that browsers read as their Windows-1252 characters.
int32_t windows1252Ref(uint32_t n) {
  // Entries that map to themselves, such as 0x81, are there so that numericRef writes them before
  // it asks droppedCodePoint, which would drop them.
  static const std::pair<uint32_t, int32_t> kMap[] = {
      {0x00, 0xFFFD}, {0x0D, 0x0D},   {0x80, 0x20AC}, {0x81, 0x81},   {0x82, 0x201A},
      {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021},
      {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
      {0x8D, 0x8D},   {0x8E, 0x017D}, {0x8F, 0x8F},   {0x90, 0x90},   {0x91, 0x2018},
      {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013},
      {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
      {0x9C, 0x0153}, {0x9D, 0x9D},   {0x9E, 0x017E}, {0x9F, 0x0178},
  };
  for (const auto& [k, v] : kMap)
    if (k == n) return v;
  return -1;
}

// Control characters, except tab, line feed, form feed and carriage return, and the noncharacters.
// The mask finds the last two code points of each plane: 0x1FFFE & 0xFFFE is 0xFFFE.
bool droppedCodePoint(uint32_t n) {
  return (n >= 0x1 && n <= 0x8) || n == 0xB || (n >= 0xE && n <= 0x1F) ||
         (n >= 0x7F && n <= 0x9F) || (n >= 0xFDD0 && n <= 0xFDEF) || (n & 0xFFFE) == 0xFFFE;
}

// The caller passes one or more digits valid for the base. "146" gives 0x92, which the map turns
// into U+2019; a surrogate becomes U+FFFD; a dropped code point gives an empty string.
std::string numericRef(std::string_view digits, int base) {
  uint32_t n = 0;
  bool tooBig = false;
  for (char c : digits) {
    uint32_t d = (c >= '0' && c <= '9')   ? static_cast<uint32_t>(c - '0')
                 : (c >= 'a' && c <= 'f') ? static_cast<uint32_t>(c - 'a' + 10)
                                          : static_cast<uint32_t>(c - 'A' + 10);
    // Checked before multiplying: n is at most 0x10FFFF there, so the result is at most 0x10FFFFF
    // and cannot overflow 32 bits, however many digits follow.
    if (n > 0x10FFFF) {
      tooBig = true;
    } else {
      n = n * static_cast<uint32_t>(base) + d;
    }
  }
  if (tooBig || n > 0x10FFFF) n = 0x110000;
  std::string out;
  if (int32_t mapped = windows1252Ref(n); mapped >= 0) {
    appendUtf8(out, static_cast<uint32_t>(mapped));
  } else if ((n >= 0xD800 && n <= 0xDFFF) || n > 0x10FFFF) {
    appendUtf8(out, 0xFFFD);
  } else if (!droppedCodePoint(n)) {
    appendUtf8(out, n);
  }
  return out;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ---- feed times ----

struct Cursor {
  // The text being read; a matching step moves i past what it matched. numericZone can fail after
  // it has moved i, so a parser must give up then and not try another step.
  std::string_view s;
  size_t i = 0;

  bool done() const { return i == s.size(); }
  bool lit(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // A space in a layout matches a run of spaces.
  bool spaces() {
    if (i >= s.size() || s[i] != ' ') return false;
    while (i < s.size() && s[i] == ' ') ++i;
    return true;
  }
  // Takes as many digits as it can up to maxN and moves only on success: digits(1, 2) on "9:05"
  // gives 9 and stops at the colon.
  bool digits(size_t minN, size_t maxN, int& out) {
    size_t n = 0;
    int v = 0;
    while (n < maxN && i + n < s.size() && isDigit(s[i + n])) v = v * 10 + (s[i + n++] - '0');
    if (n < minN) return false;
    i += n;
    out = v;
    return true;
  }
  // Compares three letters without regard to ASCII case and gives the index in names: "mon" is 1
  // in kWeekdays.
  bool name(const char* const* names, int count, int& out) {
    if (i + 3 > s.size()) return false;
    for (int k = 0; k < count; ++k) {
      bool eq = true;
      for (int c = 0; c < 3; ++c) {
        char a = s[i + c];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        char b = names[k][c];
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) eq = false;
      }
      if (eq) {
        i += 3;
        out = k;
        return true;
      }
    }
    return false;
  }
  // Optional ".123" after the seconds.
  void fraction() {
    if (i + 1 < s.size() && s[i] == '.' && isDigit(s[i + 1])) {
      ++i;
      while (i < s.size() && isDigit(s[i])) ++i;
    }
  }
  // "+0100" or "-0700" (colon when withColon): offset in seconds.
  bool numericZone(bool withColon, int& offset) {
    if (i >= s.size() || (s[i] != '+' && s[i] != '-')) return false;
    int sign = s[i] == '-' ? -1 : 1;
    ++i;
    int hh, mm;
    if (!digits(2, 2, hh)) return false;
    if (withColon && !lit(':')) return false;
    if (!digits(2, 2, mm)) return false;
    if (hh > 23 || mm > 59) return false;
    // "-0730" gives -(7 * 3600 + 30 * 60) = -27000.
    offset = sign * (hh * 3600 + mm * 60);
    return true;
  }
  // "GMT", "EST", "CEST": counted as UTC.
  bool letterZone() {
    size_t n = 0;
    while (i + n < s.size() &&
           ((s[i + n] >= 'A' && s[i + n] <= 'Z') || (s[i + n] >= 'a' && s[i + n] <= 'z')))
      ++n;
    if (n < 3 || n > 5) return false;
    i += n;
    return true;
  }
};

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// None for a date or time that does not exist, such as 30 February; a leap second (60) is refused
// too. The offset is subtracted: 15:04:05 with -0700 (-25200) becomes 22:04:05 UTC.
std::optional<int64_t> toUnix(int year, int month, int day, int hour, int minute, int second,
                              int offset) {
  using namespace std::chrono;
  if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                     std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  int64_t days = sys_days{ymd}.time_since_epoch().count();
  return days * 86400 + hour * 3600 + minute * 60 + second - offset;
}

// Two digits from 69 up belong to 19xx and lower ones to 20xx: 69 is 1969, 68 is 2068.
int expandYear(int yy) { return yy >= 69 ? 1900 + yy : 2000 + yy; }

// Forms 1 and 2: "Mon, 02 Jan 2006 15:04:05 -0700" / "... GMT".
std::optional<int64_t> parseRFC1123(std::string_view s, bool numeric) {
  Cursor c{s};
  int wd, day, mon, year, hh, mm, ss, offset = 0;
  // The weekday must be a known name but is not compared with the date. The day needs two digits,
  // the hour one or two.
  if (!c.name(kWeekdays, 7, wd) || !c.lit(',') || !c.spaces() || !c.digits(2, 2, day) ||
      !c.spaces() || !c.name(kMonths, 12, mon) || !c.spaces() || !c.digits(4, 4, year) ||
      !c.spaces() || !c.digits(1, 2, hh) || !c.lit(':') || !c.digits(2, 2, mm) || !c.lit(':') ||
      !c.digits(2, 2, ss))
    return std::nullopt;
  c.fraction();
  if (!c.spaces()) return std::nullopt;
  if (numeric ? !c.numericZone(false, offset) : !c.letterZone()) return std::nullopt;
  if (!c.done()) return std::nullopt;
  return toUnix(year, mon + 1, day, hh, mm, ss, offset);
}

// Forms 3 and 4: "02 Jan 06 15:04 -0700" / "... GMT".
std::optional<int64_t> parseRFC822(std::string_view s, bool numeric) {
  Cursor c{s};
  int day, mon, yy, hh, mm, offset = 0;
  // A four-digit year cannot pass as a two-digit one: after the "20" of "2006" the space is
  // missing and the form fails.
  if (!c.digits(2, 2, day) || !c.spaces() || !c.name(kMonths, 12, mon) || !c.spaces() ||
      !c.digits(2, 2, yy) || !c.spaces() || !c.digits(1, 2, hh) || !c.lit(':') ||
      !c.digits(2, 2, mm) || !c.spaces())
    return std::nullopt;
  if (numeric ? !c.numericZone(false, offset) : !c.letterZone()) return std::nullopt;
  if (!c.done()) return std::nullopt;
  return toUnix(expandYear(yy), mon + 1, day, hh, mm, 0, offset);
}

// Form 5: "2006-01-02T15:04:05Z", "2006-01-02T15:04:05.123+02:00".
std::optional<int64_t> parseRFC3339(std::string_view s) {
  Cursor c{s};
  int year, mon, day, hh, mm, ss, offset = 0;
  if (!c.digits(4, 4, year) || !c.lit('-') || !c.digits(2, 2, mon) || !c.lit('-') ||
      !c.digits(2, 2, day) || !c.lit('T') || !c.digits(2, 2, hh) || !c.lit(':') ||
      !c.digits(2, 2, mm) || !c.lit(':') || !c.digits(2, 2, ss))
    return std::nullopt;
  c.fraction();
  // With "Z" the offset keeps its 0; otherwise the zone needs a colon, as in "+02:00".
  if (!c.lit('Z') && !c.numericZone(true, offset)) return std::nullopt;
  if (!c.done()) return std::nullopt;
  return toUnix(year, mon, day, hh, mm, ss, offset);
}

}  // namespace

std::string sanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto [cp, n] = decodeRune(text, i);
    if (cp < 0) {
      // One U+FFFD (three bytes) for each bad byte, so the result may be up to three times as long
      // as the text.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string dropControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto [cp, n] = decodeRune(text, i);
    if (cp < 0) {
      out += "\xEF\xBF\xBD";
    } else if (!(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))) {
      out.append(text.substr(i, n));
    } else if (isUnicodeSpace(cp)) {
      // Line breaks, tabs and U+0085 turn into a space so that words stay apart; the other control
      // characters vanish.
      out += ' ';
    }
    i += n;
  }
  return out;
}

std::string trimUnicodeSpace(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    auto [cp, n] = decodeRune(text, start);
    if (cp < 0 || !isUnicodeSpace(cp)) break;
    start += n;
  }
  text.remove_prefix(start);
  return std::string(text.substr(0, trimmedEnd(text)));
}

// One pass from left to right; decoded text is not read again, so "&amp;lt;" becomes "&lt;" and
// not "<".
std::string htmlUnescape(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, amp - i));
    size_t p = amp + 1;
    if (p < s.size() && s[p] == '#') {
      size_t q = p + 1;
      int base = 10;
      if (q < s.size() && (s[q] == 'x' || s[q] == 'X')) {
        base = 16;
        ++q;
      }
      size_t d = q;
      while (d < s.size() && (base == 16 ? isHex(s[d]) : isDigit(s[d]))) ++d;
      if (d == q) {  // "&#" without digits stays as it is
        out += '&';
        i = p;
        continue;
      }
      out += numericRef(s.substr(q, d - q), base);
      // The ";" is optional: "&#65B" is read as "AB".
      if (d < s.size() && s[d] == ';') ++d;
      i = d;
      continue;
    }
    // A name: up to 32 characters other than white space and "<&#;", then an optional ";".
    size_t e = p;
    while (e < s.size() && e - p < 32 && std::string_view("\t\n\f <&#;").find(s[e]) ==
                                             std::string_view::npos)
      ++e;
    if (e == p) {
      out += '&';
      i = p;
      continue;
    }
    if (e < s.size() && s[e] == ';') ++e;
    // The ";" is part of the name looked up, so the table can hold a name with it, without it or
    // both.
    std::string_view ref = s.substr(p, e - p);
    if (const Entity* ent = findEntity(ref)) {
      out.append(ent->value);
    } else {
      // The longest known name without ";" at the start ("&ampx" is "&x").
      bool found = false;
      // ref has at least one character here, so size() - 1 cannot wrap. Prefixes of fewer than two
      // characters are not tried.
      for (size_t len = ref.size() - 1; len > 1; --len) {
        if (const Entity* pre = findEntity(ref.substr(0, len))) {
          out.append(pre->value);
          out.append(ref.substr(len));
          found = true;
          break;
        }
      }
      if (!found) {
        out += '&';
        out.append(ref);
      }
    }
    i = e;
  }
  return out;
}

std::string normalizeSnippet(std::string_view text) {
  if (text.empty()) return std::string();
  // Tags first, then references, so an encoded "&lt;b&gt;" stays literal text.
  std::string untagged;
  untagged.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t lt = text.find('<', i);
    // A "<" with no ">" after it is plain text, and the rest is kept as it is, as in "5 < 6".
    size_t gt = lt == std::string_view::npos ? lt : text.find('>', lt + 1);
    if (gt == std::string_view::npos) {
      untagged.append(text.substr(i));
      break;
    }
    untagged.append(text.substr(i, lt - i));
    // The space keeps words apart: "one<br>two" becomes "one two". Extra spaces are collapsed
    // below.
    untagged += ' ';
    i = gt + 1;
  }
  // Decoding comes before trimming, so a "&nbsp;" at either end goes too. Inside the text it
  // stays, since only ASCII white space is collapsed.
  std::string trimmed = trimUnicodeSpace(htmlUnescape(untagged));
  std::string out;
  out.reserve(trimmed.size());
  for (size_t k = 0; k < trimmed.size(); ++k) {
    if (isAsciiSpace(trimmed[k])) {
      while (k + 1 < trimmed.size() && isAsciiSpace(trimmed[k + 1])) ++k;
      out += ' ';
    } else {
      out += trimmed[k];
    }
  }
  return out;
}

std::string truncateText(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // text[cut] is the first byte left out; while it is a continuation byte, cut moves back to the
  // start of its character. With limit 5 and "abc", a two-byte character and "z", cut goes from 4
  // to 3. The mark adds three bytes, so for a limit above 0 the result can reach limit + 2.
  size_t cut = limit > 0 ? limit - 1 : 0;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  std::string_view head = text.substr(0, cut);
  std::string out(head.substr(0, trimmedEnd(head)));
  out += "\xE2\x80\xA6";
  return out;
}

std::optional<int64_t> parseFeedTime(std::string_view text) {
  std::string t = trimUnicodeSpace(text);
  if (t.empty()) return std::nullopt;
  if (auto v = parseRFC1123(t, true)) return v;
  if (auto v = parseRFC1123(t, false)) return v;
  if (auto v = parseRFC822(t, true)) return v;
  if (auto v = parseRFC822(t, false)) return v;
  return parseRFC3339(t);
}

}  // namespace calventa::sidebar
