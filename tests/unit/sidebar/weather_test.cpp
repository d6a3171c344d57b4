/*
 * Runs the weather lookup and forecast code against a local HTTP server that stands in for both
 * services. A test sets the reply for a path, calls fetchWeather or ResolveWeatherLocation, and
 * then checks the result or error text together with the requests the server recorded. A place
 * without coordinates goes through the geocoding path first and its result feeds the forecast
 * request; a place with coordinates skips that step. Recorded requests pile up for as long as a
 * server lives, so tests that send several compare counts taken before and after. The last two
 * tests need no server and check the code tables, labels, locale rules and number format.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "comma_locale.h"
#include "local_server.h"
#include "sidebar/weather.h"

namespace calventa::sidebar {
namespace {

using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;
using sidebar_test::LocalServer;

// Whole seconds, used to bracket UpdatedUnix. A fetch can start and finish within the same second,
// so the bounds have to be inclusive.
int64_t nowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The parameters are expected in alphabetical order with the commas encoded as %2C. Coordinates
// carry at most four decimals, as formatFloat writes them: 121.45806 becomes 121.4581.
const char* kForecastQuery =
    "current=temperature_2m%2Capparent_temperature%2Cweather_code%2Cis_day%2Cwind_speed_10m"
    "&daily=temperature_2m_max%2Ctemperature_2m_min%2Cprecipitation_probability_max"
    "&forecast_days=1&latitude=31.2222&longitude=121.4581&timezone=auto";

// GoogleTest builds a new fixture for each test, so replies and recorded requests don't leak from
// one test to the next. Both services share one base address and are told apart by path. SetUp
// installs good replies for both, and a test replaces just the one it is about by serving that
// path again.
class WeatherFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    config.geocodingBase = server.base();
    config.forecastBase = server.base();
    config.locale = "zh-CN";
    server.serveFixture("/v1/search", "geocoding-shanghai.json");
    server.serveFixture("/v1/forecast", "forecast-shanghai.json");
  }
  Result<WeatherSnapshot> fetch(const WeatherLocation& loc) {
    return fetchWeather(client, config, loc);
  }

  // Members are destroyed in reverse order, so the client goes away before the server it talks to.
  LocalServer server;
  ServiceConfig config;
  HttpClient client{5s};
};

// Coordinates 0, 0 mark the place as not yet resolved, which is why two requests are expected: the
// search, then a forecast for the coordinates the search returned.
TEST_F(WeatherFetch, UnresolvedPlaceIsLookedUpThenForecast) {
  int64_t before = nowUnix();
  WeatherLocation loc{"Shanghai", "Shanghai", "", "", "", 0, 0};
  auto w = fetch(loc);
  ASSERT_TRUE(w.ok()) << w.message();

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, "/v1/search");
  // The language is the part of the locale before the hyphen, so zh-CN is sent as zh.
  EXPECT_EQ(reqs[0].query, "count=1&format=json&language=zh&name=Shanghai");
  EXPECT_EQ(reqs[0].headers["accept"], "application/json");
  EXPECT_EQ(reqs[0].headers["user-agent"], kUserAgent);
  EXPECT_EQ(reqs[1].path, "/v1/forecast");
  EXPECT_EQ(reqs[1].query, kForecastQuery);
  // The two requests carry different Accept headers: the search asks for application/json, the
  // forecast sends the feed header.
  EXPECT_EQ(reqs[1].headers["accept"], kFeedAccept);

  EXPECT_TRUE(w->Ready);
  EXPECT_FALSE(w->Loading);
  EXPECT_EQ(w->Error, "");
  EXPECT_GE(w->UpdatedUnix, before);
  EXPECT_LE(w->UpdatedUnix, nowUnix());
  // The place passed in has no country, so "China" here has to come from the lookup result.
  EXPECT_EQ(w->LocationLabel, "Shanghai, China");
  EXPECT_EQ(w->ConditionKey, "partlyCloudy");
  EXPECT_EQ(w->IconKey, "sunCloud");
  EXPECT_EQ(w->TemperatureC, 22.4);
  EXPECT_EQ(w->ApparentTemperatureC, 23.1);
  EXPECT_EQ(w->TemperatureMaxC, 25.3);
  EXPECT_EQ(w->TemperatureMinC, 17.8);
  EXPECT_EQ(w->WindSpeedKPH, 11.5);
  EXPECT_EQ(w->PrecipitationProbability, 40);
  EXPECT_TRUE(w->IsDay);
  EXPECT_EQ(loc.Latitude, 0) << "the caller's place is not written back";
}

// With a German locale the decimal sign is a comma, so locale-bound formatting would put 31,2222
// in the query, and locale-bound parsing could stop at the point and read 22.4 as 22. The query
// check covers writing and the temperature check covers reading.
TEST_F(WeatherFetch, NumbersInRequestsIgnoreTheProcessLocale) {
  sidebar_test::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no de_DE locale can be built here";
  auto w = fetch({"Shanghai", "Shanghai", "", "", "", 0, 0});
  ASSERT_TRUE(w.ok()) << w.message();
  EXPECT_EQ(server.requests().back().query, kForecastQuery);
  EXPECT_EQ(w->TemperatureC, 22.4);
  EXPECT_EQ(formatFloat(40.5), "40.5");
}

TEST_F(WeatherFetch, OnlyBothCoordinatesZeroResolveAgain) {
  // A place on the equator or the prime meridian is a known place: it must
  // not be looked up again on every refresh.
  struct Case {
    double lat, lon;
    size_t geocodingRequests;
    const char* forecastCoordinates;
  } cases[] = {{0, 121.5, 0, "latitude=0&longitude=121.5"},
               {31.2, 0, 0, "latitude=31.2&longitude=0"},
               {31.2, 121.5, 0, "latitude=31.2&longitude=121.5"},
               {0, 0, 1, "latitude=31.2222&longitude=121.4581"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forecastCoordinates);
    // The same server serves the whole loop, so the lookups of one case are the difference between
    // two counts.
    size_t before = server.count("/v1/search");
    // The country is given here so that the label is the same whether or not a lookup takes place.
    auto w = fetch({"Shanghai", "Shanghai", "", "China", "", c.lat, c.lon});
    ASSERT_TRUE(w.ok()) << w.message();
    EXPECT_EQ(server.count("/v1/search") - before, c.geocodingRequests);
    EXPECT_EQ(w->LocationLabel, "Shanghai, China");
    // Known coordinates go straight to the forecast with them.
    EXPECT_NE(server.requests().back().query.find(c.forecastCoordinates), std::string::npos)
        << server.requests().back().query;
  }
  EXPECT_FALSE(hasCoordinates({"x", "x", "", "", "", 0, 0}));
  // NaN in either coordinate would make a useless query, so such a place counts as having none,
  // although NaN also differs from 0.
  EXPECT_FALSE(hasCoordinates({"x", "x", "", "", "", std::nan(""), 3}));
  EXPECT_TRUE(hasCoordinates({"x", "x", "", "", "", 0, -78.5}));
}

// The message quotes the trimmed query, or the name when the query is blank, and escapes quotes
// inside it. A failed lookup ends the fetch before a forecast request, and a place with neither
// query nor name ends it before any request.
TEST_F(WeatherFetch, LookupFailures) {
  server.serveFixture("/v1/search", "open-meteo-geocoding-no-results.json");
  auto w = fetch({"  Atlantis ", "", "", "", "", 0, 0});
  EXPECT_EQ(w.message(), "no weather location matched \"Atlantis\"");
  w = fetch({"", "Say \"hi\"", "", "", "", 0, 0});
  EXPECT_EQ(w.message(), "no weather location matched \"Say \\\"hi\\\"\"");
  EXPECT_EQ(server.count("/v1/forecast"), 0u);

  size_t before = server.requests().size();
  w = fetch({" ", "", "", "", "", 0, 0});
  EXPECT_EQ(w.message(), "weather location is empty");
  EXPECT_EQ(server.requests().size(), before);
}

// The place has coordinates, so the forecast reply alone decides the outcome. An HTTP status error
// is reported as such, without the "decode weather response" prefix that unusable bodies get.
TEST_F(WeatherFetch, ForecastFailures) {
  std::string padded = sidebar_test::readFixture("forecast-shanghai.json");
  // The spaces go in before the final brace, so the whole body is still valid JSON but longer than
  // kMaxBodyBytes. The expected decode error can then come only from the size limit.
  padded.insert(padded.rfind('}'), std::string(kMaxBodyBytes, ' '));
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string wantPrefix;
  } cases[] = {
      {"no current", 200, sidebar_test::readFixture("forecast-no-current.json"), {},
       "decode weather response: missing \"current\""},
      {"current not an object", 200, R"({"current":[1]})", {},
       "decode weather response: \"current\" is not an object"},
      {"malformed", 200, sidebar_test::readFixture("forecast-malformed.json"), {},
       "decode weather response: "},
      {"wrong type", 200, R"({"current":{"temperature_2m":"warm"}})", {},
       "decode weather response: current.temperature_2m is not a number"},
      {"not found", 404, "gone", {}, "unexpected status 404 Not Found"},
      {"server error", 500, "oops", {}, "unexpected status 500 Internal Server Error"},
      {"past the cap", 200, padded, {}, "decode weather response: "},
      {"past the cap once decompressed", 200,
       sidebar_test::readFixture("forecast-padded-3mib.json.gz"), {{"Content-Encoding", "gzip"}},
       "decode weather response: "},
  };
  for (const auto& c : cases) {
    // Wine's WinHTTP refuses the compressed body instead (see the HTTP tests).
    bool compressed = !c.headers.empty();
    // The gzip case is recognized by having headers at all, so another case given headers would be
    // skipped under Wine as well.
    if (compressed && sidebar_test::underWine()) continue;
    server.serve("/v1/forecast", c.status, c.body, c.headers);
    auto w = fetch({"Shanghai", "Shanghai", "", "", "", 31.2, 121.5});
    ASSERT_FALSE(w.ok()) << c.name;
    // Only the start is compared, because the rest of some messages is the parser's own wording.
    EXPECT_EQ(w.message().substr(0, c.wantPrefix.size()), c.wantPrefix)
        << c.name << ": " << w.message();
  }
}

// Empty daily lists are not an error: the daily values become 0 and the current ones are still
// used.
TEST_F(WeatherFetch, EmptyDailyListsGiveZeros) {
  server.serveFixture("/v1/forecast", "forecast-empty-daily.json");
  auto w = fetch({"Shanghai", "Shanghai", "", "China", "", 31.2, 121.5});
  ASSERT_TRUE(w.ok()) << w.message();
  EXPECT_EQ(w->TemperatureMaxC, 0);
  EXPECT_EQ(w->TemperatureMinC, 0);
  EXPECT_EQ(w->PrecipitationProbability, 0);
  EXPECT_EQ(w->TemperatureC, -3.5);
  EXPECT_EQ(w->ConditionKey, "fog");
  EXPECT_EQ(w->IconKey, "fog");
  EXPECT_FALSE(w->IsDay);
  // Zeros are dropped on serialization, so missing daily data reaches the JSON as absent keys and
  // not as a 0 degree forecast.
  ojson j = *w;
  for (const char* key : {"temperatureMaxC", "temperatureMinC", "precipitationProbability"})
    EXPECT_FALSE(j.contains(key)) << key;
}

// These replies don't carry every field the normal request asks for, and the fetch still has to
// succeed: without is_day, for example, IsDay is false.
TEST_F(WeatherFetch, RealCaptures) {
  server.serveFixture("/v1/forecast", "open-meteo-forecast-current-daily-toronto-imperial.json");
  auto w = fetch({"Toronto", "Toronto", "Ontario", "Canada", "", 43.7, -79.4});
  ASSERT_TRUE(w.ok()) << w.message();
  EXPECT_EQ(w->TemperatureC, 32.6);
  EXPECT_EQ(w->ApparentTemperatureC, 22.5);
  EXPECT_EQ(w->ConditionKey, "overcast");
  EXPECT_EQ(w->IconKey, "cloud");
  EXPECT_FALSE(w->IsDay) << "no is_day in this capture";
  EXPECT_EQ(w->WindSpeedKPH, 13.2);
  EXPECT_EQ(w->TemperatureMaxC, 48.2);
  EXPECT_EQ(w->TemperatureMinC, 28.3);
  EXPECT_EQ(w->PrecipitationProbability, 0);
  EXPECT_EQ(w->LocationLabel, "Toronto, Ontario, Canada");

  server.serveFixture("/v1/forecast", "open-meteo-forecast-current-hourly-daily-zagreb.json");
  w = fetch({"Zagreb", "Zagreb", "", "Croatia", "", 45.6, 17.22});
  ASSERT_TRUE(w.ok()) << w.message();
  EXPECT_EQ(w->TemperatureC, 12.5);
  EXPECT_EQ(w->ConditionKey, "clear");
  // A clear sky gives "sun" by day and "moon" by night, so this icon also shows that the capture
  // was read as night.
  EXPECT_EQ(w->IconKey, "moon");
  EXPECT_EQ(w->ApparentTemperatureC, 0);
  EXPECT_EQ(w->TemperatureMaxC, 25.0);
  EXPECT_EQ(w->TemperatureMinC, 0);
}

// Query keeps the trimmed text that was typed, while the other fields come from the first result.
// The language comes from the locale argument, since config.locale is not set here.
TEST(ResolveWeatherLocation, FirstResultTrimmed) {
  LocalServer server;
  ServiceConfig config;
  config.geocodingBase = server.base();
  server.serveFixture("/v1/search", "open-meteo-geocoding-enschede.json");
  auto loc = ResolveWeatherLocation("  Enschede ", "en-US", config);
  ASSERT_TRUE(loc.ok()) << loc.message();
  EXPECT_EQ(loc->Query, "Enschede");
  EXPECT_EQ(loc->Name, "Enschede");
  EXPECT_EQ(loc->Admin1, "Overijssel");
  EXPECT_EQ(loc->Country, "The Netherlands");
  EXPECT_EQ(loc->Timezone, "Europe/Amsterdam");
  // The resolved place keeps the full precision of the reply; rounding to four decimals belongs to
  // building the forecast query, which would send 52.2183.
  EXPECT_EQ(loc->Latitude, 52.21833);
  EXPECT_EQ(loc->Longitude, 6.89583);
  EXPECT_EQ(server.requests()[0].query, "count=1&format=json&language=en&name=Enschede");

  server.serveFixture("/v1/search", "open-meteo-geocoding-salamanca.json");
  // An empty locale falls back to English. The name is form-encoded: a space becomes +, the
  // ampersand becomes %26 so that it can't start a new parameter, and ã is sent as its two UTF-8
  // bytes, %C3%A3.
  loc = ResolveWeatherLocation("São Paulo & Co", "", config);
  ASSERT_TRUE(loc.ok()) << loc.message();
  EXPECT_EQ(loc->Admin1, "Castille and Le\xC3\xB3n");
  EXPECT_EQ(loc->Longitude, -5.66388);
  EXPECT_EQ(server.requests()[1].query,
            "count=1&format=json&language=en&name=S%C3%A3o+Paulo+%26+Co");
}

// A typed place is bounded before anything is sent, and the names the
// geocoder gives back are bounded before they are stored.
TEST(ResolveWeatherLocation, QueriesAndNamesAreBounded) {
  LocalServer server;
  ServiceConfig config;
  config.geocodingBase = server.base();
  const std::string longName(100 * 1000, 'n');
  server.serve("/v1/search", 200,
               R"({"results":[{"name":")" + longName + R"(\u0007","admin1":")" + longName +
                   R"(","country":"C","timezone":"T","latitude":1,"longitude":2}]})");
  std::string twoHundred;
  for (int i = 0; i < 200; ++i) twoHundred += "\xC3\xA9";  // 200 characters, 400 bytes
  // The limit counts characters, not bytes: 200 two-byte characters pass further down, and a
  // single "x" more, 201 characters, is refused.
  for (const std::string& tooLong : {std::string(1 << 20, 'a'), twoHundred + "x"}) {
    auto loc = ResolveWeatherLocation(tooLong, "en-US", config);
    EXPECT_EQ(loc.message(), "weather location is too long (at most 200 characters)");
  }
  // The same for a stored place without coordinates, as the refresh looks it up.
  HttpClient client(5s);
  EXPECT_EQ(fetchWeather(client, config, {std::string(1 << 20, 'a'), "", "", "", "", 0, 0}).message(),
            "weather location is too long (at most 200 characters)");
  // Checked before the accepted query below, which does reach the server.
  EXPECT_TRUE(server.requests().empty()) << "a query past the bound was sent";

  auto loc = ResolveWeatherLocation(twoHundred, "en-US", config);
  ASSERT_TRUE(loc.ok()) << loc.message();
  // The query comes back whole, as the byte limit on names from the geocoder does not apply to it.
  EXPECT_EQ(loc->Query, twoHundred);
  // The ellipsis takes three bytes, so the longest name is limit - 1 + 3 = limit + 2 bytes.
  EXPECT_LE(loc->Name.size(), kLocationNameLimitBytes + 2);  // the ellipsis after limit - 1 bytes
  EXPECT_LE(loc->Admin1.size(), kLocationNameLimitBytes + 2);
  EXPECT_EQ(loc->Name.find('\x07'), std::string::npos);
  EXPECT_EQ(loc->Country, "C");
}

TEST(ResolveWeatherLocation, Failures) {
  LocalServer server;
  ServiceConfig config;
  config.geocodingBase = server.base();
  // The padding sits between the list and the closing brace, so the complete body would parse and
  // yield "Far". It fails only because it is longer than kMaxGeocodingBodyBytes.
  std::string overCap = R"({"results":[{"name":"Far","latitude":1,"longitude":2}])" +
                        std::string(kMaxGeocodingBodyBytes, ' ') + "}";
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string wantPrefix;
  } cases[] = {
      {"no results", 200, sidebar_test::readFixture("open-meteo-geocoding-no-results.json"),
       "no weather location matched \"Nowhere\""},
      {"empty results", 200, R"({"results":[]})", "no weather location matched \"Nowhere\""},
      {"server error", 500, "x", "unexpected status 500 Internal Server Error"},
      {"malformed", 200, R"({"results":[{)", "decode geocoding response: "},
      {"results not a list", 200, R"({"results":{}})", "decode geocoding response: "},
      {"past the 1 MiB cap", 200, overCap, "decode geocoding response: "},
  };
  for (const auto& c : cases) {
    server.serve("/v1/search", c.status, c.body);
    auto loc = ResolveWeatherLocation("Nowhere", "en-US", config);
    ASSERT_FALSE(loc.ok()) << c.name;
    EXPECT_EQ(loc.message().substr(0, c.wantPrefix.size()), c.wantPrefix)
        << c.name << ": " << loc.message();
  }
  // The cases above have already left requests on this server, so the blank query is checked
  // against the count and not against an empty list.
  size_t before = server.requests().size();
  EXPECT_EQ(ResolveWeatherLocation(" \t", "en-US", config).message(), "weather location is empty");
  EXPECT_EQ(server.requests().size(), before);
}

// The condition depends on the code alone, while the icon also depends on day or night for clear
// and partly cloudy skies: code 2 gives sunCloud or moonCloud. Codes outside the table, such as 4,
// -1 and 100, still give a usable pair, "unknown" and "cloud".
TEST(WeatherKeys, CodeTables) {
  struct Case {
    int code;
    bool day;
    const char* condition;
    const char* icon;
  } cases[] = {
      {0, true, "clear", "sun"},
      {0, false, "clear", "moon"},
      {1, false, "mainlyClear", "moon"},
      {2, true, "partlyCloudy", "sunCloud"},
      {2, false, "partlyCloudy", "moonCloud"},
      {3, true, "overcast", "cloud"},
      {45, true, "fog", "fog"},
      {48, false, "rimeFog", "fog"},
      {51, true, "lightDrizzle", "rain"},
      {53, true, "moderateDrizzle", "rain"},
      {55, true, "denseDrizzle", "rain"},
      {56, true, "lightFreezingDrizzle", "rain"},
      {57, true, "denseFreezingDrizzle", "rain"},
      {61, true, "slightRain", "rain"},
      {63, true, "moderateRain", "rain"},
      {65, true, "heavyRain", "rain"},
      {66, true, "lightFreezingRain", "rain"},
      {67, true, "heavyFreezingRain", "rain"},
      {71, true, "slightSnow", "snow"},
      {73, true, "moderateSnow", "snow"},
      {75, true, "heavySnow", "snow"},
      {77, true, "snowGrains", "snow"},
      {80, true, "slightRainShowers", "rain"},
      {81, true, "moderateRainShowers", "rain"},
      {82, true, "violentRainShowers", "rain"},
      {85, true, "slightSnowShowers", "snow"},
      {86, true, "heavySnowShowers", "snow"},
      {95, true, "thunderstorm", "storm"},
      {96, true, "thunderstormHail", "storm"},
      {99, false, "thunderstormHeavyHail", "storm"},
      {4, true, "unknown", "cloud"},
      {-1, true, "unknown", "cloud"},
      {100, false, "unknown", "cloud"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weatherCodeToConditionKey(c.code), c.condition) << c.code;
    EXPECT_EQ(weatherCodeToIconKey(c.code, c.day), c.icon) << c.code << " day=" << c.day;
  }
}

// The label joins name, region and country, each trimmed, and skips blanks and repeats, so
// Shanghai in Shanghai, China is not named twice. The typed query is used only when all three are
// blank, and "Weather" when that is blank too.
TEST(WeatherText, LabelsLanguagesDefaultsAndFloats) {
  struct LabelCase {
    WeatherLocation loc;
    const char* want;
  } labels[] = {
      {{"q", "Singapore", "", "Singapore", "", 0, 0}, "Singapore"},
      {{"q", "Shanghai", "Shanghai", "China", "", 0, 0}, "Shanghai, China"},
      {{"q", " Enschede ", "Overijssel", "The Netherlands", "", 0, 0},
       "Enschede, Overijssel, The Netherlands"},
      {{"q", "", "Bavaria", "", "", 0, 0}, "Bavaria"},
      {{" typed ", " ", "", "", "", 0, 0}, "typed"},
      {{"", "", "", "", "", 0, 0}, "Weather"},
  };
  for (const auto& c : labels) EXPECT_EQ(formatLocationLabel(c.loc), c.want);

  struct TextCase {
    const char* in;
    const char* want;
  };
  // The language is trimmed and lowercased, and an empty locale means English. "-x" has nothing
  // before its hyphen and comes back unchanged.
  for (const auto& c : std::initializer_list<TextCase>{
           {"zh-CN", "zh"}, {"en-US", "en"}, {"", "en"}, {" pt-BR ", "pt"}, {"FR", "fr"},
           {"-x", "-x"}})
    EXPECT_EQ(localeLanguage(c.in), c.want) << c.in;
  // Letter case is ignored, as "ZH-tw" shows. For English the region matters: en-GB gives London,
  // en-US New York, which is also the fallback for locales without a city of their own.
  for (const auto& c : std::initializer_list<TextCase>{{"zh-CN", "Shanghai"},
                                                       {"ZH-tw", "Shanghai"},
                                                       {"ja-JP", "Tokyo"},
                                                       {"ko-KR", "Seoul"},
                                                       {"en-GB", "London"},
                                                       {"en-US", "New York"},
                                                       {"de-DE", "New York"},
                                                       {"", "New York"}})
    EXPECT_EQ(defaultLocationQuery(c.in), c.want) << c.in;

  // Values are rounded to at most four decimals, then trailing zeros and a bare point are dropped:
  // -5.66388 gives -5.6639 and 0.00001 gives 0. The zeros of 40 and 100 belong to the whole number
  // and have to stay.
  struct FloatCase {
    double v;
    const char* want;
  } floats[] = {{31.2304, "31.2304"}, {40.5, "40.5"},       {40, "40"},
                {-5.66388, "-5.6639"}, {121.45806, "121.4581"}, {0.00001, "0"},
                {-79.4, "-79.4"},     {100.0, "100"}};
  for (const auto& c : floats) EXPECT_EQ(formatFloat(c.v), c.want) << c.v;
}

}  // namespace
}  // namespace calventa::sidebar
