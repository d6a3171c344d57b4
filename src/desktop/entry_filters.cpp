#include "desktop/entry_filters.h"

#include <algorithm>
#include <array>

#include "common/strings.h"
#include "desktop/paths.h"
#include "desktop/rules.h"
#include "desktop/text.h"

namespace calventa::desktop {

namespace {

constexpr std::array<std::string_view, 3> kUninstallWords = {"uninstall", "uninstaller", "remove"};
constexpr std::string_view kUninstallChinese = "卸载";
constexpr std::array<std::string_view, 8> kAuxiliaryTargetExtensions = {
    ".md", ".chm", ".htm", ".mht", ".pdf", ".txt", ".html", ".mhtml"};
constexpr std::array<std::string_view, 25> kAuxiliaryKeywords = {
    "documentation", "manual", "module docs", "reference", "faq", "readme", "release notes",
    "revision history", "samples", "sample", "example scripts", "examples", "tutorial", "guide",
    "help", "文档", "手册", "帮助", "常见问题", "发行说明", "更新日志", "示例", "教程", "说明", "说明书"};
// A help word right before one of these names what the tool works on.
constexpr std::array<std::string_view, 11> kToolNouns = {
    "viewer", "browser", "editor",  "manager", "reader", "player",
    "creator", "maker",  "generator", "scanner", "tool"};
constexpr std::array<std::string_view, 2> kHelpCategories = {"Documentation", "Help"};

// The code point that starts at i (0 for bytes that are not UTF-8).
char32_t codePointAt(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + extra >= s.size()) return 0;
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  return cp;
}

// The code point that ends right before i.
char32_t codePointBefore(std::string_view s, size_t i) {
  size_t start = i;
  while (start > 0 && i - start < 4) {
    --start;
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
  }
  return start < i ? codePointAt(s, start) : 0;
}

// Letters and digits that a Latin keyword may be glued to: ASCII, Latin,
// Greek and Cyrillic. Chinese characters are no part of a Latin word.
bool isWordChar(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  return c >= 0x370 && c <= 0x52F;
}

bool isHan(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where the whole word keyword (or its plural) found at pos ends, or npos
// when it is part of a longer word.
size_t wholeWordEnd(std::string_view text, size_t pos, std::string_view keyword) {
  if (pos > 0 && isWordChar(codePointBefore(text, pos))) return std::string_view::npos;
  size_t end = pos + keyword.size();
  if (end < text.size() && text[end] == 's' &&
      (end + 1 == text.size() || !isWordChar(codePointAt(text, end + 1))))
    ++end;
  if (end < text.size() && isWordChar(codePointAt(text, end))) return std::string_view::npos;
  return end;
}

// The ASCII word that starts after the spaces at i.
std::string_view nextWord(std::string_view text, size_t i) {
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end = i;
  while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
  return text.substr(i, end - i);
}

bool hasWholeWord(std::string_view text, std::string_view keyword) {
  for (size_t pos = text.find(keyword); pos != std::string_view::npos;
       pos = text.find(keyword, pos + 1))
    if (wholeWordEnd(text, pos, keyword) != std::string_view::npos) return true;
  return false;
}

bool isAuxiliaryTarget(const std::string& target) {
  std::string ext = extensionOf(trimSpace(target));
  return std::find(kAuxiliaryTargetExtensions.begin(), kAuxiliaryTargetExtensions.end(), ext) !=
         kAuxiliaryTargetExtensions.end();
}

}  // namespace

// Every occurrence of home as a whole path prefix becomes "~".
std::string withoutHome(const std::string& text, const std::string& home) {
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  if (h.empty() || h == "/") return text;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t at = text.find(h, i);
    if (at == std::string::npos) break;
    size_t end = at + h.size();
    bool whole = end == text.size() || text[end] == '/' || text[end] == ' ';
    out.append(text, i, at - i);
    out += whole ? std::string("~") : h;
    i = end;
  }
  out.append(text, i, std::string::npos);
  return out;
}

bool hasHelpKeyword(std::string_view text, std::string_view keyword) {
  if (keyword.empty()) return false;
  bool latin = isAscii(keyword);
  for (size_t pos = text.find(keyword); pos != std::string_view::npos;
       pos = text.find(keyword, pos + 1)) {
    if (latin) {
      size_t end = wholeWordEnd(text, pos, keyword);
      if (end == std::string_view::npos) continue;
      std::string_view next = nextWord(text, end);
      if (std::find(kToolNouns.begin(), kToolNouns.end(), next) != kToolNouns.end()) continue;
      return true;
    }
    size_t end = pos + keyword.size();
    if (end == text.size() || !isHan(codePointAt(text, end))) return true;
  }
  return false;
}

bool shouldSkipApplicationName(const std::string& name) {
  std::string key = normalizeDisplayName(name);
  if (key.empty()) return true;
  if (key.find(kUninstallChinese) != std::string::npos) return true;
  for (auto word : kUninstallWords)
    if (hasWholeWord(key, word)) return true;
  return false;
}

bool shouldSkipAuxiliaryPinnedEntry(const Item& item, const platform::ShortcutMetadata& m,
                                    const std::string& home, const EntryFacts& facts) {
  if (isAuxiliaryTarget(m.TargetPath)) return true;
  for (const auto& category : facts.categories)
    if (std::find(kHelpCategories.begin(), kHelpCategories.end(), trimSpace(category)) !=
        kHelpCategories.end())
      return true;
  // Each part on its own, so the end of one never runs into the next.
  for (const std::string& part : {item.Name, facts.genericName, withoutHome(m.TargetPath, home),
                                  withoutHome(m.Arguments, home)}) {
    std::string text = collapseSpace(lowerUnicode(part));
    if (text.empty()) continue;
    for (auto word : kAuxiliaryKeywords)
      if (hasHelpKeyword(text, word)) return true;
  }
  return false;
}

}  // namespace calventa::desktop
