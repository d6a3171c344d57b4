// The news feed decoder and what is built from its items, on any bytes:
// RSS as the providers send it, Atom and other XML it must reject or ignore.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/utf8.h"
#include "sidebar/news.h"
#include "sidebar/text.h"

using namespace calventa::sidebar;

namespace {

// What reaches the page and the cache: valid UTF-8 without control characters.
bool clean(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t n = calventa::decodeUTF8(s, i, cp);
    if (n == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  auto doc = decodeFeed(body);
  if (!doc) return 0;
  for (const auto& item : doc->items) {
    auto story = buildStory(doc->channelTitle.empty() ? "Source" : doc->channelTitle, item);
    if (!story) continue;
    (void)shouldSkipStory(*story);
    // Texts never exceed their limits plus the ellipsis.
    if (story->Summary.size() > kSummaryLimitBytes + 2) __builtin_trap();
    if (story->Title.size() > kTitleLimitBytes + 2) __builtin_trap();
    if (story->Source.size() > kSourceLimitBytes + 2) __builtin_trap();
    if (story->ID.size() > kLinkLimitBytes || story->URL.size() > kLinkLimitBytes) __builtin_trap();
    for (const std::string* text : {&story->Title, &story->Summary, &story->Source, &story->ID, &story->URL})
      if (!clean(*text)) __builtin_trap();
  }
  return 0;
}
