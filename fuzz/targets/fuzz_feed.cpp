// The news feed decoder and what is built from its items, on any bytes:
// RSS as the providers send it, Atom and other XML it must reject or ignore.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sidebar/news.h"
#include "sidebar/text.h"

using namespace calventa::sidebar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  auto doc = decodeFeed(body);
  if (!doc) return 0;
  for (const auto& item : doc->items) {
    auto story = buildStory(doc->channelTitle.empty() ? "Source" : doc->channelTitle, item);
    if (!story) continue;
    (void)shouldSkipStory(*story);
    // A summary never exceeds its limit plus the ellipsis.
    if (story->Summary.size() > kSummaryLimitBytes + 2) __builtin_trap();
  }
  return 0;
}
