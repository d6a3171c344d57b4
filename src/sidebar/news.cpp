#include "sidebar/news.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <pugixml.hpp>
#include <set>

#include "common/debug_log.h"
#include "common/strings.h"
#include "sidebar/text.h"

namespace calventa::sidebar {

namespace {

std::string_view localName(const char* name) {
  std::string_view n(name);
  auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

pugi::xml_node childByLocalName(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c.name()) == name) return c;
  return pugi::xml_node();
}

// The element's own character data, CDATA sections included.
std::string ownText(pugi::xml_node node) {
  std::string out;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  return out;
}

std::string childText(pugi::xml_node parent, std::string_view name) {
  pugi::xml_node c = childByLocalName(parent, name);
  return c ? ownText(c) : std::string();
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> urlPart(CURLU* u, CURLUPart part, unsigned flags) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, flags) != CURLUE_OK || !value) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

// Plain text of a feed's markup, free of control characters, whether they
// came as bytes or as character references.
std::string feedText(std::string_view raw) {
  return trimUnicodeSpace(dropControlCharacters(normalizeSnippet(dropControlCharacters(raw))));
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

}  // namespace

const std::vector<FeedSource>& FeedSources() {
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

Result<FeedDocument> decodeFeed(const std::string& body) {
  pugi::xml_document doc;
  // parse_doctype keeps the declaration so it can be checked; pugixml never
  // loads a DTD nor expands entities beyond the five predefined ones.
  pugi::xml_parse_result parsed =
      doc.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_doctype);
  if (!parsed)
    return errorf("%s at offset %lld", parsed.description(),
                  static_cast<long long>(parsed.offset));
  for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_doctype && std::string_view(c.value()).find('[') !=
                                              std::string_view::npos)
      return Error("entity declarations are not allowed");
  }
  pugi::xml_node root = doc.document_element();
  if (!root) return Error("no root element");

  FeedDocument out;
  pugi::xml_node channel = childByLocalName(root, "channel");
  if (!channel) return out;
  out.channelTitle = childText(channel, "title");
  for (pugi::xml_node c = channel.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || localName(c.name()) != "item") continue;
    FeedItem item;
    item.title = childText(c, "title");
    item.description = childText(c, "description");
    item.link = childText(c, "link");
    item.guid = childText(c, "guid");
    item.pubDate = childText(c, "pubDate");
    out.items.push_back(std::move(item));
  }
  return out;
}

std::optional<NewsStory> buildStory(const std::string& label, const FeedItem& item) {
  std::string link = trimSpace(dropControlCharacters(item.link));
  std::string title = feedText(item.title);
  if (link.empty() || title.empty() || link.size() > kLinkLimitBytes) return std::nullopt;
  NewsStory story;
  story.PublishedUnix = parseFeedTime(item.pubDate).value_or(0);
  std::string guid = trimSpace(dropControlCharacters(item.guid));
  story.ID = guid.empty() || guid.size() > kLinkLimitBytes ? link : std::move(guid);
  story.Title = truncateText(title, kTitleLimitBytes);
  story.Summary =
      truncateText(feedText(item.description), kSummaryLimitBytes);
  story.Source = truncateText(trimSpace(dropControlCharacters(label)), kSourceLimitBytes);
  story.URL = std::move(link);
  return story;
}

bool shouldSkipStory(const NewsStory& story) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u) return false;
  if (curl_url_set(u.get(), CURLUPART_URL, story.URL.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK)
    return false;
  std::string host = toLowerAscii(urlPart(u.get(), CURLUPART_HOST, 0).value_or(""));
  std::string path = toLowerAscii(urlPart(u.get(), CURLUPART_PATH, CURLU_URLDECODE).value_or(""));
  std::string title = toLowerAscii(story.Title);

  if (contains(host, "bbc.")) {
    return contains(path, "/sport/") || contains(path, "/sounds/play/") ||
           contains(path, "/iplayer/episode/") || title == "bbc news app";
  }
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
  int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();

  NewsSnapshot snap;
  std::vector<std::string> errors;
  // "category feed unavailable (source: cause, ...)" for the returned error.
  std::vector<std::string> detailed;
  for (const auto& cat : cats) {
    std::vector<NewsStory> stories;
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
    std::stable_sort(stories.begin(), stories.end(), [](const NewsStory& a, const NewsStory& b) {
      return a.PublishedUnix > b.PublishedUnix;
    });
    if (stories.size() > kMaxStoriesPerCategory) stories.resize(kMaxStoriesPerCategory);
    if (!causes.empty() && stories.empty()) {
      errors.push_back(cat + " feed unavailable");
      std::string why;
      for (const auto& c : causes) why += (why.empty() ? "" : ", ") + c;
      detailed.push_back(cat + " feed unavailable (" + why + ")");
    }
    if (!stories.empty()) snap.Ready = true;
    snap.Categories[cat] = std::move(stories);
  }
  snap.Loading = false;
  snap.UpdatedUnix = now;
  for (const auto& e : errors) {
    if (!snap.Error.empty()) snap.Error += "; ";
    snap.Error += e;
  }
  if (!snap.Ready && !snap.Error.empty()) {
    // Every feed failed: the reasons are all the user has to go on.
    std::string all;
    for (const auto& e : detailed) all += (all.empty() ? "" : "; ") + e;
    return Error(all);
  }
  return snap;
}

}  // namespace calventa::sidebar
