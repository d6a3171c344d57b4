/*
 * Fetches RSS feeds by category and turns their items into a bounded, newest-first news snapshot.
 * fetchNews walks the categories and the matching sources one after another; fetchFeedStories
 * downloads and decodes one feed, buildStory cleans and limits each item, and shouldSkipStory
 * filters out promotions and media pages. A failing source costs only its own stories. An error is
 * returned only when no category produced a story and at least one feed failed.
 */
#include "sidebar/news.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "common/debug_log.h"
#include "common/strings.h"
#include "sidebar/text.h"

namespace calventa::sidebar {

namespace {

// Plain text of a feed's markup, free of control characters, whether they
// came as bytes or as character references.
std::string feedText(std::string_view raw) {
  // Runs from the inside out: the second drop catches control characters that normalizing may have
  // decoded from references, and trimming comes last because removing them can expose spaces at
  // the ends.
  return trimUnicodeSpace(dropControlCharacters(normalizeSnippet(dropControlCharacters(raw))));
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

}  // namespace

const std::vector<FeedSource>& FeedSources() {
  // A category may have several sources, as "technology" does. Their order counts: for a URL found
  // in both, the earlier source's story is kept, and it also comes first among equal times.
  static const std::vector<FeedSource> sources = {
      {"top", "BBC News", FeedProvider::BBC, "/news/rss.xml"},
      {"world", "BBC World", FeedProvider::BBC, "/news/world/rss.xml"},
      {"business", "BBC Business", FeedProvider::BBC, "/news/business/rss.xml"},
      {"technology", "BBC Technology", FeedProvider::BBC, "/news/technology/rss.xml"},
      {"technology", "TechCrunch", FeedProvider::TechCrunch, "/feed/"},
      {"ai", "TechCrunch AI", FeedProvider::TechCrunch, "/category/artificial-intelligence/feed/"},
      {"startups", "TechCrunch Startups", FeedProvider::TechCrunch, "/category/startups/feed/"},
  };
  return sources;
}

std::string feedURL(const FeedSource& source, const ServiceConfig& config) {
  const std::string& base =
      source.provider == FeedProvider::BBC ? config.bbcBase : config.techcrunchBase;
  return joinURL(base, source.path, "");
}

std::optional<NewsStory> buildStory(const std::string& label, const FeedItem& item) {
  std::string link = trimSpace(dropControlCharacters(item.link));
  std::string title = feedText(item.title);
  // An overlong link rejects the item, while long titles and summaries are cut: a shortened
  // address would lead somewhere else.
  if (link.empty() || title.empty() || link.size() > kLinkLimitBytes) return std::nullopt;
  NewsStory story;
  // A missing or unreadable date becomes 0, which sorts the story behind those dated after 1970.
  story.PublishedUnix = parseFeedTime(item.pubDate).value_or(0);
  std::string guid = trimSpace(dropControlCharacters(item.guid));
  // The guid is the feed's own identity for the item; the link stands in when the guid is empty or
  // too long. The link is only copied here, because the URL below still needs it.
  story.ID = guid.empty() || guid.size() > kLinkLimitBytes ? link : std::move(guid);
  story.Title = truncateText(title, kTitleLimitBytes);
  story.Summary =
      truncateText(feedText(item.description), kSummaryLimitBytes);
  story.Source = truncateText(trimSpace(dropControlCharacters(label)), kSourceLimitBytes);
  story.URL = std::move(link);
  return story;
}

bool shouldSkipStory(const NewsStory& story) {
  auto url = splitURL(story.URL);
  // A link that cannot be split is no reason to drop the story; the filters just do not apply.
  if (!url) return false;
  std::string host = toLowerAscii(url->host);
  std::string path = toLowerAscii(url->path);
  std::string title = toLowerAscii(story.Title);

  if (contains(host, "bbc.")) {
    return contains(path, "/sport/") || contains(path, "/sounds/play/") ||
           contains(path, "/iplayer/episode/") || title == "bbc news app";
  }
  // The dot in the suffix keeps a host that merely ends in the same letters, such as
  // "nottechcrunch.com", from matching. The BBC test above is looser and takes "bbc." anywhere in
  // the host.
  if (host == "techcrunch.com" || endsWith(host, ".techcrunch.com")) {
    return contains(path, "/podcast/") || contains(title, "techcrunch disrupt") ||
           contains(title, "startup battlefield") || contains(title, "get 50% off a second pass");
  }
  return false;
}

Result<std::vector<NewsStory>> fetchFeedStories(const HttpClient& client,
                                                const std::string& sourceName,
                                                const std::string& feedAddress) {
  auto body = client.get(feedAddress);
  if (!body) return body.error().wrap(sourceName);
  auto doc = decodeFeed(*body);
  if (!doc) return doc.error().wrap(sourceName + ": decode feed");
  // Stories carry the feed's own channel title; the configured name is used when that is blank,
  // and for errors.
  std::string label = trimSpace(doc->channelTitle);
  if (label.empty()) label = sourceName;
  std::vector<NewsStory> out;
  for (const auto& item : doc->items) {
    auto story = buildStory(label, item);
    if (story && !shouldSkipStory(*story)) out.push_back(std::move(*story));
  }
  return out;
}

Result<NewsSnapshot> fetchNews(const HttpClient& client, const ServiceConfig& config,
                               const std::vector<std::string>& categories) {
  std::vector<std::string> cats = NormalizeNewsCategories(categories);
  if (cats.empty()) cats = DefaultNewsCategories();
  // Taken before the downloads, so UpdatedUnix marks the start of the refresh, not its end.
  int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();

  NewsSnapshot snap;
  std::vector<std::string> errors;
  // "category feed unavailable (source: cause, ...)" for the returned error.
  std::vector<std::string> detailed;
  for (const auto& cat : cats) {
    std::vector<NewsStory> stories;
    // Starts afresh for each category, so duplicates are removed within one, but the same story
    // may appear in two.
    std::set<std::string> seen;
    std::vector<std::string> causes;
    for (const auto& source : FeedSources()) {
      if (source.category != cat) continue;
      auto fetched = fetchFeedStories(client, source.name, feedURL(source, config));
      if (!fetched) {
        // The cause is never dropped: the log has every one.
        debugPrintf("news: %s feed failed: %s", cat.c_str(), fetched.message().c_str());
        causes.push_back(fetched.message());
        continue;
      }
      for (auto& s : *fetched)
        if (seen.insert(s.URL).second) stories.push_back(std::move(s));
    }
    // Newest first; the stable sort keeps stories of equal time, including undated ones, in source
    // and feed order.
    std::stable_sort(stories.begin(), stories.end(), [](const NewsStory& a, const NewsStory& b) {
      return a.PublishedUnix > b.PublishedUnix;
    });
    // Cut only after sorting, so the oldest are dropped, whichever source they came from.
    if (stories.size() > kMaxStoriesPerCategory) stories.resize(kMaxStoriesPerCategory);
    // A failed source is reported only if the category ended up empty. With one of two technology
    // feeds down, the other's stories appear without an error; feeds that load but hold no stories
    // are no error either.
    if (!causes.empty() && stories.empty()) {
      errors.push_back(cat + " feed unavailable");
      std::string why;
      for (const auto& c : causes) why += (why.empty() ? "" : ", ") + c;
      detailed.push_back(cat + " feed unavailable (" + why + ")");
    }
    if (!stories.empty()) snap.Ready = true;
    // Stored even when empty, so each category asked for has an entry in the result.
    snap.Categories[cat] = std::move(stories);
  }
  snap.Loading = false;
  snap.UpdatedUnix = now;
  // The snapshot gets the short texts, joined as "ai feed unavailable; startups feed unavailable";
  // the causes go to the log and to the error returned below.
  for (const auto& e : errors) {
    if (!snap.Error.empty()) snap.Error += "; ";
    snap.Error += e;
  }
  // When some category is ready, failures of others travel inside the snapshot. When all feeds
  // load but hold no stories, the snapshot is returned with Ready not set here and no error text.
  if (!snap.Ready && !snap.Error.empty()) {
    // Every feed failed: the reasons are all the user has to go on.
    std::string all;
    for (const auto& e : detailed) all += (all.empty() ? "" : "; ") + e;
    return Error(all);
  }
  return snap;
}

}  // namespace calventa::sidebar
