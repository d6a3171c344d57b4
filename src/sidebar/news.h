// News: the feeds of each category, their items as stories, the skip rules,
// and the briefing of the newest eight per category.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "sidebar/config.h"
#include "sidebar/http.h"
#include "sidebar/types.h"

namespace calventa::sidebar {

inline constexpr size_t kMaxStoriesPerCategory = 8;
inline constexpr size_t kSummaryLimitBytes = 140;
// A feed's texts are outside input: each is bounded, so no feed can make a
// state push or the cache file large.
inline constexpr size_t kTitleLimitBytes = 300;
inline constexpr size_t kSourceLimitBytes = 100;
// A longer link is no story; a longer guid gives way to the link.
inline constexpr size_t kLinkLimitBytes = 2048;

enum class FeedProvider { BBC, TechCrunch };

struct FeedSource {
  std::string category;
  std::string name;
  FeedProvider provider;
  std::string path;
};

// The feed table, in the order sources are used within a category.
const std::vector<FeedSource>& FeedSources();

// The address of a source with the hosts of config.
std::string feedURL(const FeedSource& source, const ServiceConfig& config);

// One RSS item as read.
struct FeedItem {
  std::string title, description, link, guid, pubDate;
};

// The channel title and items of an RSS document; errors are the decoder's.
struct FeedDocument {
  std::string channelTitle;
  std::vector<FeedItem> items;
};
Result<FeedDocument> decodeFeed(const std::string& body);

// The briefing for the categories (the default ones when none is known).
// Fails only when no category has a story and some source failed.
Result<NewsSnapshot> fetchNews(const HttpClient& client, const ServiceConfig& config,
                               const std::vector<std::string>& categories);

Result<std::vector<NewsStory>> fetchFeedStories(const HttpClient& client,
                                                const std::string& sourceName,
                                                const std::string& feedAddress);

// None when the item has no link or no title, or its link is longer than
// kLinkLimitBytes. Title and source are cut on a character boundary and
// every text loses its control characters.
std::optional<NewsStory> buildStory(const std::string& label, const FeedItem& item);

bool shouldSkipStory(const NewsStory& story);

}  // namespace calventa::sidebar
