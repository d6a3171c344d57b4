/*
 * Tests the path from feed XML to the stories of a sidebar, with a loopback server in place of the
 * BBC and TechCrunch. The first tests call fetchFeedStories, shouldSkipStory and buildStory
 * directly; the NewsFetch fixture runs fetchNews over whole categories and checks order,
 * duplicates, the limit of eight and what a failed source costs. Paths without a route answer 404,
 * and several tests use that to make a source fail. Many expected counts, titles and times come
 * from the fixture files, so editing a fixture means revisiting the numbers here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/debug_log.h"
#include "fakes/temp_folder.h"
#include "local_server.h"
#include "common/utf8.h"
#include "sidebar/news.h"

namespace calventa::sidebar {
namespace {

using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;
using sidebar_test::LocalServer;

// Keeps the order of the stories, so comparing the result with a list checks both which stories
// survived and their sequence.
std::vector<std::string> urls(const std::vector<NewsStory>& stories) {
  std::vector<std::string> out;
  for (const auto& s : stories) out.push_back(s.URL);
  return out;
}

TEST(FeedStories, HandMadeCases) {
  LocalServer server;
  server.serveFixture("/cases", "feed-cases.xml");
  HttpClient client(5s);
  // The label passed here gives way to the channel's own title, which is why Source below reads
  // "Hand-made Cases".
  auto got = fetchFeedStories(client, "Cases", server.base() + "/cases");
  ASSERT_TRUE(got.ok()) << got.message();
  // Dropped: no link, a title that is only a tag, the sport page, the app
  // promotion and the TechCrunch pass offer.
  ASSERT_EQ(urls(*got), (std::vector<std::string>{
                            "https://www.bbc.co.uk/news/articles/markets-1",
                            "https://example.org/one-digit-day",
                            "https://example.org/rfc822",
                            "https://example.org/sport/kept",
                            "https://example.org/entities",
                        }));
  const auto& s = *got;
  EXPECT_EQ(s[0].ID, "https://www.bbc.co.uk/news/articles/markets-1#0");
  EXPECT_EQ(s[0].Title, "Markets rally & rebound");
  // The bytes C2 A0 are a no-break space in UTF-8. It stays in the summary, and so do the literal
  // b tags.
  EXPECT_EQ(s[0].Summary, "Stocks rose <b>sharply</b>\xC2\xA0today.");
  EXPECT_EQ(s[0].Source, "Hand-made Cases");
  // 1777622400 is 1 May 2026, 08:00:00 UTC; the two other dates below are 09:30:00 and 08:15:30 on
  // the same day. A date that cannot be read gives 0 and does not cost the story.
  EXPECT_EQ(s[0].PublishedUnix, 1777622400);
  EXPECT_EQ(s[1].PublishedUnix, 0) << "a one-digit day matches no form";
  EXPECT_EQ(s[2].ID, "https://example.org/rfc822") << "an empty guid falls back to the link";
  EXPECT_EQ(s[2].PublishedUnix, 1777627800);
  EXPECT_EQ(s[3].PublishedUnix, 1777623330);
  // E2 80 99 is the right single quotation mark, U+2019, in UTF-8.
  EXPECT_EQ(s[4].Title, "Entities \xE2\x80\x99numeric\xE2\x80\x99 & double");
  EXPECT_EQ(s[4].Summary, "");
  // An empty summary is left out of the JSON altogether instead of being written as an empty
  // string.
  EXPECT_FALSE(ojson(s[4]).contains("summary"));
}

// Whether the status or the body is at fault, the error must start with the label of the source,
// because fetchNews joins such texts into messages that name each cause.
TEST(FeedStories, Failures) {
  LocalServer server;
  server.serveFixture("/xxe", "feed-xxe.xml");
  server.serveFixture("/malformed", "feed-malformed.xml");
  // Status 200 alone does not make a feed: an HTML page and an empty body must end as decode
  // errors, not as a feed without stories.
  server.serve("/html", 200, "<!doctype html><html><body>not a feed");
  server.serve("/empty", 200, "");
  server.serve("/500", 500, "");
  HttpClient client(5s);
  struct Case {
    const char* path;
    // Just the start is compared, since the words after "decode feed: " come from the platform's
    // XML reader and differ between systems.
    std::string wantPrefix;
  } cases[] = {
      {"/xxe", "Src: decode feed: entity declarations are not allowed"},
      {"/malformed", "Src: decode feed: "},
      {"/html", "Src: decode feed: "},
      {"/empty", "Src: decode feed: "},
      {"/500", "Src: unexpected status 500 Internal Server Error"},
      {"/404", "Src: unexpected status 404 Not Found"},
  };
  // No route is registered for /404, so that row relies on the server's answer to an unknown path.
  for (const auto& c : cases) {
    auto got = fetchFeedStories(client, "Src", server.base() + c.path);
    ASSERT_FALSE(got.ok()) << c.path;
    EXPECT_EQ(got.message().substr(0, c.wantPrefix.size()), c.wantPrefix)
        << c.path << ": " << got.message();
  }
}

// Runs saved feeds through the same path. The item counts tie the decoder to the skip rules: 29
// items less 4, 2 and 1 leaves the 22 of the first row, so a change to either side shows up here.
TEST(FeedStories, RealFeedsDecode) {
  struct Case {
    const char* fixture;
    size_t items;    // kept after the skip rules
    const char* source;
  } cases[] = {
      {"bbc-top-rss.xml", 22, "BBC News"},  // 29 items less 4 sport, 2 audio, 1 app
      {"bbc-world-rss.xml", 28, "BBC News"},
      {"bbc-technology-rss.xml", 13, "BBC News"},  // less 4 audio, 4 iPlayer
      {"techcrunch-ai-feed.xml", 19, "AI News & Artificial Intelligence | TechCrunch"},
  };
  LocalServer server;
  HttpClient client(5s);
  for (const auto& c : cases) {
    // Each pass registers /f again and needs the new fixture to replace the previous one.
    server.serveFixture("/f", c.fixture);
    auto got = fetchFeedStories(client, "Fallback", server.base() + "/f");
    ASSERT_TRUE(got.ok()) << c.fixture << ": " << got.message();
    EXPECT_EQ(got->size(), c.items) << c.fixture;
    for (const auto& s : *got) {
      // "Fallback" must not appear, because these channels have titles of their own.
      EXPECT_EQ(s.Source, c.source);
      EXPECT_NE(s.PublishedUnix, 0) << s.URL;
      // A shortened summary is at most 139 bytes of text plus the three-byte ellipsis, 142 in all.
      EXPECT_LE(s.Summary.size(), 139u + 3u) << s.URL;
      // Runs of spaces in a title are collapsed to one, so two in a row must not be found.
      EXPECT_EQ(s.Title.find("  "), std::string::npos) << s.Title;
    }
  }
}

// The host decides which rules apply, and only then do path and title count. "TechCrunch Disrupt"
// is skipped on events.techcrunch.com but kept on nottechcrunch.com and example.org, so a host has
// to match at a dot and not merely by its ending. Letter case is ignored in host and path. "BBC
// News App" must be the whole title, and "/sport" without a following slash is kept. Text that is
// no absolute URL is kept as well.
TEST(ShouldSkipStory, Rules) {
  struct Case {
    const char* url;
    const char* title;
    bool skip;
  } cases[] = {
      {"https://www.bbc.com/sport/football/articles/x", "Goal", true},
      {"https://WWW.BBC.CO.UK/SPORT/x", "Goal", true},
      {"https://www.bbc.co.uk/sounds/play/p0lbz44b", "Podcast", true},
      {"https://www.bbc.co.uk/iplayer/episode/m002zxt1?at_medium=RSS", "Tech Now", true},
      {"https://www.bbc.co.uk/news/10628994", "BBC News App", true},
      {"https://www.bbc.co.uk/news/10628994", "Get the BBC News app", false},
      {"https://www.bbc.com/news/articles/abc", "News", false},
      {"https://www.bbc.com/sport", "Sport front page", false},
      {"https://techcrunch.com/podcast/the-doj/", "Episode", true},
      {"https://techcrunch.com/2026/01/01/x/", "See you at TechCrunch Disrupt 2026", true},
      {"https://techcrunch.com/2026/01/01/x/", "Apply to Startup Battlefield 200", true},
      {"https://techcrunch.com/2026/01/01/x/", "Last day: Get 50% off a second pass", true},
      {"https://events.techcrunch.com/disrupt/", "TechCrunch Disrupt", true},
      {"https://techcrunch.com/2026/01/01/x/", "A story", false},
      {"https://nottechcrunch.com/podcast/x", "TechCrunch Disrupt", false},
      {"https://example.org/sport/x", "TechCrunch Disrupt", false},
      {"not a url at all", "BBC News app", false},
      {"/sport/relative", "x", false},
  };
  for (const auto& c : cases) {
    // The other fields keep their defaults, so the verdict has to follow from the link and the
    // title.
    NewsStory s;
    s.URL = c.url;
    s.Title = c.title;
    EXPECT_EQ(shouldSkipStory(s), c.skip) << c.url << " / " << c.title;
  }
}

TEST(BuildStory, RequiresLinkAndTitle) {
  // The fields are title, description, link, guid and date, in that order. This title is empty
  // once its tags and spaces are gone.
  FeedItem item{" <i></i> ", "d", "https://x", "", ""};
  EXPECT_FALSE(buildStory("L", item).has_value());
  // A guid does not stand in for a blank link, although a link does stand in for an empty guid.
  item = {"Title", "d", "   ", "guid", ""};
  EXPECT_FALSE(buildStory("L", item).has_value());
  // The byte FF cannot occur in UTF-8 and becomes U+FFFD, the bytes EF BF BD. Link and guid carry
  // spaces that must be trimmed, and 200 bytes of description force a cut.
  item = {"T\xFF", std::string(200, 'x'), " https://x/y ", " g ", "Mon, 19 May 2025 12:54:42 GMT"};
  auto s = buildStory("Label", item);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->ID, "g");
  EXPECT_EQ(s->URL, "https://x/y");
  EXPECT_EQ(s->Title, "T\xEF\xBF\xBD") << "invalid UTF-8 is replaced, so JSON encoding never fails";
  EXPECT_EQ(s->Summary, std::string(139, 'x') + "\xE2\x80\xA6");
  EXPECT_EQ(s->Source, "Label");
  EXPECT_EQ(s->PublishedUnix, 1747659282);
}

// Returns false for a malformed sequence, for the C0 controls below 0x20 and for 0x7F to 0x9F,
// which covers DEL and the C1 controls. An empty string passes.
bool validUtf8WithoutControls(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t n = decodeUTF8(s, i, cp);
    // A length of 0 has to end the loop here, because i would otherwise never advance.
    if (n == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    i += n;
  }
  return true;
}

// A hostile feed's texts come out bounded, cut on a character boundary and
// free of control characters.
TEST(BuildStory, BoundsTextsAndDropsControlCharacters) {
  // 1.9 million bytes, far more than the bounds on title, source, guid and link allow.
  const std::string huge(1900 * 1000, 'x');
  std::string controls;
  // Each round adds nine bytes, of which the printable "[31m" remains after cleaning. The title is
  // therefore still not empty, and still has to be cut.
  for (int i = 0; i < 200000; ++i) controls += "\x01\x1b[31m\x7f\xC2\x9B";
  std::string accents;
  for (int i = 0; i < 200000; ++i) accents += "\xC3\xA9";  // e-acute, two bytes each
  // In the second row the literal is split after \x01 because a hex escape would otherwise take
  // the following B as another digit. Tab, newline and U+0085 each turn into a space there, while
  // the other controls vanish without one: "F", U+0085, "G" gives "F G".
  struct Case {
    const char* name;
    FeedItem item;
    std::string label;
    std::string wantTitle;  // empty: only the bounds are checked
  } cases[] = {
      {"huge title", {huge, "", "https://x/1", "", ""}, "L", ""},
      {"control characters", {"A\x01" "B\x1b[31mC\x7f\xC2\x9B D\tE\nF\xC2\x85G", "", "https://x/2", "", ""}, "L",
       "AB[31mC D E F G"},
      {"huge title of controls", {controls, "", "https://x/3", "", ""}, "L", ""},
      {"two-byte characters", {accents, "", "https://x/4", "", ""}, "L", ""},
      {"huge source", {"T", "", "https://x/5", "", ""}, huge + "\x01", "T"},
      {"huge guid", {"T", "", "https://x/6", huge, ""}, "L", "T"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = buildStory(c.label, c.item);
    ASSERT_TRUE(s.has_value());
    if (!c.wantTitle.empty()) EXPECT_EQ(s->Title, c.wantTitle);
    // These five texts can come from the feed or the label, so each must be clean even in the rows
    // that aim at just one of them.
    for (const std::string* text : {&s->Title, &s->Summary, &s->Source, &s->ID, &s->URL})
      EXPECT_TRUE(validUtf8WithoutControls(*text)) << text->substr(0, 80);
    // A cut text ends in the three-byte ellipsis after at most limit - 1 bytes.
    EXPECT_LE(s->Title.size(), kTitleLimitBytes + 2);
    EXPECT_LE(s->Source.size(), kSourceLimitBytes + 2);
    // Unlike title and source, the ID gets no allowance for an ellipsis.
    EXPECT_LE(s->ID.size(), kLinkLimitBytes);
  }
  // A title of controls alone is no title; a link past the bound is no link.
  EXPECT_FALSE(buildStory("L", FeedItem{"\x01\x02", "", "https://x/7", "", ""}).has_value());
  // Here the whole story is dropped: a shortened link would lead somewhere else.
  EXPECT_FALSE(buildStory("L", FeedItem{"T", "", "https://x/" + huge, "", ""}).has_value());
}

// Both services share one server, which works because their feed paths differ. The server is
// declared before the client and so outlives it.
class NewsFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    config.bbcBase = server.base();
    config.techcrunchBase = server.base();
  }
  // Left out of SetUp so that a test can register only some feeds and have the others answer 404.
  void serveRealFeeds() {
    server.serveFixture("/news/rss.xml", "bbc-top-rss.xml");
    server.serveFixture("/news/world/rss.xml", "bbc-world-rss.xml");
    server.serveFixture("/news/technology/rss.xml", "bbc-technology-rss.xml");
    server.serveFixture("/feed/", "techcrunch-feed.xml");
    server.serveFixture("/category/artificial-intelligence/feed/", "techcrunch-ai-feed.xml");
  }
  // An empty list asks for the default categories.
  Result<NewsSnapshot> fetch(const std::vector<std::string>& cats) {
    return fetchNews(client, config, cats);
  }

  LocalServer server;
  ServiceConfig config;
  HttpClient client{5s};
};

TEST_F(NewsFetch, DefaultCategoriesFromRealFeeds) {
  serveRealFeeds();
  // Taken before the fetch and in whole seconds, so that UpdatedUnix can be equal but never
  // smaller.
  int64_t before = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  auto news = fetch({});
  ASSERT_TRUE(news.ok()) << news.message();
  EXPECT_TRUE(news->Ready);
  EXPECT_FALSE(news->Loading);
  EXPECT_EQ(news->Error, "");
  EXPECT_GE(news->UpdatedUnix, before);

  // The request order is fixed: categories in their default order, and within technology the BBC
  // before TechCrunch. The duplicate rule tested below depends on that order.
  std::vector<std::string> paths;
  for (const auto& r : server.requests()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/news/rss.xml", "/news/technology/rss.xml", "/feed/",
                                             "/category/artificial-intelligence/feed/"}));
  ASSERT_EQ(news->Categories.size(), 3u);
  for (const auto& [key, stories] : news->Categories) {
    EXPECT_EQ(stories.size(), 8u) << key;
    for (size_t i = 1; i < stories.size(); ++i)
      EXPECT_GE(stories[i - 1].PublishedUnix, stories[i].PublishedUnix) << key;
  }
  const auto& top = news->Categories["top"];
  EXPECT_EQ(top[0].URL, "https://www.bbc.co.uk/news/articles/clygxl910r5o");
  EXPECT_EQ(top[7].URL, "https://www.bbc.com/news/articles/c4g2rpn3p9ro");
  const auto& tech = news->Categories["technology"];
  EXPECT_EQ(tech[0].URL,
            "https://www.bbc.co.uk/news/videos/cy4k4d3lj21o?at_medium=RSS&at_campaign=rss");
  EXPECT_EQ(tech[0].Source, "BBC News");
  const auto& ai = news->Categories["ai"];
  EXPECT_EQ(ai[0].URL,
            "https://techcrunch.com/2026/08/22/openai-says-california-should-strengthen-its-ai-safety-bill/");
  // The ID is the guid and not the link, so the two differ for this story.
  EXPECT_EQ(ai[0].ID, "https://techcrunch.com/?p=3155841") << "guid: " << ai[0].ID;
}

// The first source to deliver a link keeps it. The shared story then takes its place in the list
// by date, between the two others.
TEST_F(NewsFetch, DuplicateLinksAcrossTechnologyFeeds) {
  server.serveFixture("/news/technology/rss.xml", "feed-tech-bbc-dup.xml");
  server.serveFixture("/feed/", "feed-tech-tc-dup.xml");
  auto news = fetch({"technology"});
  ASSERT_TRUE(news.ok()) << news.message();
  const auto& tech = news->Categories["technology"];
  std::vector<std::string> titles;
  for (const auto& s : tech) titles.push_back(s.Title);
  // The BBC copy wins although TechCrunch's is newer; the Disrupt promotion is dropped.
  EXPECT_EQ(titles, (std::vector<std::string>{"TechCrunch only", "Shared story, BBC copy",
                                              "BBC only"}));
  EXPECT_EQ(tech[1].Source, "BBC News");
}

// Undated stories count as 0 and sort after the dated ones, keeping their feed order. Of ten
// items, 5 down to 0 come first, 6 and 7 fill the eight places, and 8 and 9 fall off.
TEST_F(NewsFetch, NewestEightStableForUndated) {
  std::string xml = "<rss><channel><title>Many</title>";
  // Items 0..5 dated (oldest first), 6..9 undated.
  for (int i = 0; i < 10; ++i) {
    xml += "<item><title>Item " + std::to_string(i) + "</title><link>https://example.org/" +
           std::to_string(i) + "</link>";
    // The leading zero gives the two-digit hours 00 to 05, so a higher item number means a newer
    // story.
    if (i < 6) xml += "<pubDate>Fri, 01 May 2026 0" + std::to_string(i) + ":00:00 GMT</pubDate>";
    xml += "</item>";
  }
  xml += "</channel></rss>";
  server.serve("/news/world/rss.xml", 200, xml);
  auto news = fetch({"world"});
  ASSERT_TRUE(news.ok()) << news.message();
  std::vector<std::string> titles;
  for (const auto& s : news->Categories["world"]) titles.push_back(s.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Item 5", "Item 4", "Item 3", "Item 2", "Item 1",
                                              "Item 0", "Item 6", "Item 7"}));
}

// The steps share one server, so the routes registered so far decide which sources fail at each
// step.
TEST_F(NewsFetch, FailureRules) {
  server.serveFixture("/news/rss.xml", "bbc-top-rss.xml");
  server.serveFixture("/news/business/rss.xml", "feed-empty-channel.xml");
  server.serveFixture("/category/startups/feed/", "feed-malformed.xml");

  // Every source of the default categories fails: an error made of the three
  // texts, each with the causes of its sources.
  LocalServer down;
  ServiceConfig downConfig;
  downConfig.bbcBase = down.base();
  downConfig.techcrunchBase = down.base();
  auto news = fetchNews(client, downConfig, {"top", "technology", "ai"});
  ASSERT_FALSE(news.ok());
  EXPECT_EQ(news.message(),
            "top feed unavailable (BBC News: unexpected status 404 Not Found); "
            "technology feed unavailable (BBC Technology: unexpected status 404 Not Found, "
            "TechCrunch: unexpected status 404 Not Found); "
            "ai feed unavailable (TechCrunch AI: unexpected status 404 Not Found)");

  // Only "ai" fails: no error returned, the text travels in the record, and
  // the cause reaches the debug log.
  std::string logDir = calventa::testing::makeTempFolder("calventa-news-log");
  // With an empty folder name the log path would become "/debug.log".
  ASSERT_FALSE(logDir.empty());
  std::string logPath = logDir + "/debug.log";
  ASSERT_TRUE(openDebugLog(logPath));
  news = fetch({"top", "ai"});
  // The log is closed before it is read, so that the text is complete on disk.
  closeDebugLog();
  std::string logText;
  {
    // The inner block closes the stream before the folder is removed, since Windows does not
    // normally delete a file that is open.
    std::ifstream logIn(logPath);
    logText.assign(std::istreambuf_iterator<char>(logIn), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(logDir);
  EXPECT_NE(logText.find("news: ai feed failed: TechCrunch AI: unexpected status 404 Not Found"),
            std::string::npos)
      << logText;
  ASSERT_TRUE(news.ok()) << news.message();
  EXPECT_TRUE(news->Ready);
  // Once another category has stories, the record carries this short text without the cause.
  EXPECT_EQ(news->Error, "ai feed unavailable");
  EXPECT_TRUE(news->Categories["ai"].empty());
  // A category without stories is written as null, not as an empty array.
  EXPECT_TRUE(ojson(*news)["categories"]["ai"].is_null());

  // Feeds that answer with no usable item: empty without an error.
  news = fetch({"business"});
  ASSERT_TRUE(news.ok()) << news.message();
  EXPECT_FALSE(news->Ready);
  EXPECT_EQ(news->Error, "");
  EXPECT_TRUE(news->Categories["business"].empty());

  // A malformed feed counts as a failure.
  news = fetch({"startups", "business"});
  // One category failed and the other is merely empty, so there is no story to show and the call
  // itself fails. The message names the failed one alone.
  ASSERT_FALSE(news.ok());
  // Each system's XML reader words the fault its own way.
#ifdef _WIN32
  EXPECT_EQ(news.message().rfind("startups feed unavailable (TechCrunch Startups: decode feed: XML error ", 0),
            0u)
      << news.message();
#else
  // The offset is a position in the fixture's text and moves when that file is edited above the
  // fault.
  EXPECT_EQ(news.message(),
            "startups feed unavailable (TechCrunch Startups: decode feed: Start-end tags mismatch "
            "at offset 193)");
#endif

  // One source of two failing costs only its own stories.
  server.serveFixture("/feed/", "techcrunch-feed.xml");
  // The BBC technology feed still has no route here, so these eight stories come from TechCrunch
  // alone.
  news = fetch({"technology"});
  ASSERT_TRUE(news.ok()) << news.message();
  EXPECT_EQ(news->Error, "");
  EXPECT_EQ(news->Categories["technology"].size(), 8u);
  EXPECT_EQ(news->Categories["technology"][0].Source, "TechCrunch");
}

TEST_F(NewsFetch, UnknownCategoriesFallBackToDefaults) {
  serveRealFeeds();
  auto news = fetch({"sports", " "});
  ASSERT_TRUE(news.ok()) << news.message();
  std::vector<std::string> keys;
  for (const auto& [k, v] : news->Categories) keys.push_back(k);
  // The keys come out sorted by name, not in the order in which the categories are fetched.
  EXPECT_EQ(keys, (std::vector<std::string>{"ai", "technology", "top"}));
}

}  // namespace
}  // namespace calventa::sidebar
