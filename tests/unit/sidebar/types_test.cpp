/*
 * Pins down the JSON form, the cleaning and the comparison of the sidebar's snapshot and settings
 * types. Values are built in code, serialized through ordered_json and compared as dumped text, so
 * key order and left-out keys count as much as the values. The readers are then fed that output,
 * hand-written JSON with gaps and nulls, and JSON of the wrong shape. The last tests take settings
 * through category and location cleaning and then through EqualSettings, which the cleaning test
 * also relies on as its comparator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sidebar/types.h"

namespace calventa::sidebar {
namespace {

using ojson = nlohmann::ordered_json;

// A default snapshot still writes its three booleans, while empty strings and zero numbers drop
// their keys. A reader of this JSON therefore has to treat an absent key as zero or empty.
TEST(SidebarJson, WeatherKeysInOrderAndZerosLeftOut) {
  WeatherSnapshot w;
  EXPECT_EQ(ojson(w).dump(), R"({"ready":false,"loading":false,"isDay":false})");

  w.Ready = true;
  w.Error = "boom";
  w.UpdatedUnix = 1700000000;
  w.LocationLabel = "Shanghai, China";
  w.ConditionKey = "partlyCloudy";
  w.IconKey = "sunCloud";
  w.TemperatureC = 0;  // exactly 0 °C is absent
  w.ApparentTemperatureC = -1.5;
  w.TemperatureMaxC = 25.3;
  w.TemperatureMinC = 17.8;
  w.WindSpeedKPH = 11.5;
  w.PrecipitationProbability = 40;
  w.IsDay = true;
  // No temperatureC stands between iconKey and apparentTemperatureC, because 0 is dropped like an
  // unset value, while the nonzero -1.5 is written.
  EXPECT_EQ(ojson(w).dump(),
            R"({"ready":true,"loading":false,"error":"boom","updatedUnix":1700000000,)"
            R"("locationLabel":"Shanghai, China","conditionKey":"partlyCloudy","iconKey":"sunCloud",)"
            R"("apparentTemperatureC":-1.5,"temperatureMaxC":25.3,"temperatureMinC":17.8,)"
            R"("windSpeedKph":11.5,"precipitationProbability":40,"isDay":true})");
}

// An empty category map drops the whole "categories" key, but a category that exists with no
// stories is kept and written as null, not as []. "ai" is inserted after "technology" and still
// comes first in the output, so the order comes from the sorted map and not from insertion.
TEST(SidebarJson, NewsCategoriesSortedEmptyListsNull) {
  NewsSnapshot n;
  EXPECT_EQ(ojson(n).dump(), R"({"ready":false,"loading":false})");

  NewsStory full{"guid-1", "Title", "Summary", "BBC News", "https://x/1", 1700000000};
  // The empty summary and the zero publication time have to vanish from this story's JSON, while
  // its id stays even though it equals the URL.
  NewsStory bare{"https://x/2", "Bare", "", "TechCrunch", "https://x/2", 0};
  n.Ready = true;
  n.UpdatedUnix = 5;
  n.Categories["technology"] = {full, bare};
  n.Categories["ai"] = {};
  EXPECT_EQ(ojson(n).dump(),
            R"({"ready":true,"loading":false,"updatedUnix":5,"categories":{"ai":null,)"
            R"("technology":[{"id":"guid-1","title":"Title","summary":"Summary","source":"BBC News",)"
            R"("url":"https://x/1","publishedUnix":1700000000},)"
            R"({"id":"https://x/2","title":"Bare","source":"TechCrunch","url":"https://x/2"}]}})");
}

// The two members differ when empty: weatherLocation is still written, as {}, whereas
// newsCategories disappears.
TEST(SidebarJson, SettingsOmitEmpty) {
  Settings s;
  EXPECT_EQ(ojson(s).dump(), R"({"weatherLocation":{}})");
  s.WeatherLocation = {"Shanghai", "Shanghai", "", "China", "Asia/Shanghai", 31.22222, 121.45806};
  s.NewsCategories = {"top", "ai"};
  EXPECT_EQ(ojson(s).dump(),
            R"({"weatherLocation":{"query":"Shanghai","name":"Shanghai","country":"China",)"
            R"("timezone":"Asia/Shanghai","latitude":31.22222,"longitude":121.45806},)"
            R"("newsCategories":["top","ai"]})");
}

// Absent keys and nulls read as zero or empty, but a value of the wrong type is an error. A null
// category must survive as a key with an empty list, or "ai" would be missing when the snapshot is
// written again.
TEST(SidebarJson, ReadersRoundTripAndTolerateAbsentAndNull) {
  Snapshot s;
  s.Weather.Ready = true;
  s.Weather.TemperatureC = 21.5;
  s.Weather.PrecipitationProbability = 7;
  s.News.Categories["top"] = {{"id", "t", "sum", "src", "https://u", 12}};
  s.News.Categories["ai"] = {};
  auto back = SnapshotFromJson(ojson(s));
  ASSERT_TRUE(back.ok()) << back.message();
  // Comparing the serialized forms covers the nested members at once: a written field that the
  // reader ignored would be missing from the left side.
  EXPECT_EQ(ojson(*back), ojson(s));

  auto parsed = SnapshotFromJson(ojson::parse(
      R"({"weather":{"ready":true,"temperatureC":null},"news":{"categories":{"ai":null}}})"));
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  EXPECT_TRUE(parsed->Weather.Ready);
  EXPECT_EQ(parsed->Weather.TemperatureC, 0);
  ASSERT_EQ(parsed->News.Categories.count("ai"), 1u);
  EXPECT_TRUE(parsed->News.Categories["ai"].empty());

  // All four texts are valid JSON, so parse accepts them and the failure has to come from the
  // reader: a string for a boolean, a list for the category map, an object for a story list, and a
  // list at the top level.
  for (const char* bad : {R"({"weather":{"ready":"yes"}})", R"({"news":{"categories":[]}})",
                          R"({"news":{"categories":{"top":{"id":1}}}})", R"([1,2])"}) {
    EXPECT_FALSE(SnapshotFromJson(ojson::parse(bad)).ok()) << bad;
  }

  Settings settings = ojson::parse(
      R"({"weatherLocation":{"query":"Paris","latitude":48.85},"newsCategories":["ai"]})");
  EXPECT_EQ(settings.WeatherLocation.Query, "Paris");
  EXPECT_EQ(settings.WeatherLocation.Latitude, 48.85);
  EXPECT_EQ(settings.NewsCategories, std::vector<std::string>{"ai"});
  // Plain json and ordered_json are different C++ types, so the conversion to Settings has to work
  // for both.
  nlohmann::json plain = nlohmann::json::parse(R"({"weatherLocation":{"name":"Oslo"}})");
  EXPECT_EQ(plain.get<Settings>().WeatherLocation.Name, "Oslo");
  EXPECT_FALSE(SettingsFromJson(ojson::parse(R"({"newsCategories":"ai"})")).ok());
}

// Names are trimmed and lowercased before they are matched, unknown ones are dropped, and the
// first of any duplicates keeps its place. No defaults are added at this level: {"sports", ""}
// gives an empty list.
TEST(NormalizeNewsCategories, Cases) {
  struct Case {
    std::vector<std::string> in, want;
  } cases[] = {
      {{}, {}},
      {{"TOP", "ai", "ai", "sports"}, {"top", "ai"}},
      {{" Technology ", "WORLD", "startups", "business"},
       {"technology", "world", "startups", "business"}},
      {{"sports", ""}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeNewsCategories(c.in), c.want);
}

// The default categories apply when nothing is left after filtering, so {"sports"} gets them just
// as an empty list does. For the place, query and name fill in for each other; when both are blank
// the locale's city replaces the whole location, so the coordinates 10 and 20 go back to 0.
TEST(NormalizeSettings, Cases) {
  const std::vector<std::string> defaults = {"top", "technology", "ai"};
  struct Case {
    const char* name;
    std::string locale;
    Settings in;
    WeatherLocation wantLoc;
    std::vector<std::string> wantCats;
  } cases[] = {
      {"empty gives the zh-CN default city", "zh-CN", {}, {"Shanghai", "Shanghai", "", "", "", 0, 0}, defaults},
      {"empty gives the en-US default city", "en-US", {}, {"New York", "New York", "", "", "", 0, 0}, defaults},
      {"both empty drops the rest and the coordinates",
       "en-US",
       {{"  ", "", "Region", "Country", "Zone", 10, 20}, {"TOP", "ai", "ai", "sports"}},
       {"New York", "New York", "", "", "", 0, 0},
       {"top", "ai"}},
      {"empty query takes the name",
       "en-US",
       {{"", " Paris ", " Ile-de-France ", " France ", " Europe/Paris ", 48.85, 2.35}, {}},
       {"Paris", "Paris", "Ile-de-France", "France", "Europe/Paris", 48.85, 2.35},
       defaults},
      {"empty name takes the query",
       "zh-CN",
       {{"Berlin", "", "", "", "", 0, 0}, {"sports"}},
       {"Berlin", "Berlin", "", "", "", 0, 0},
       defaults},
  };
  for (const auto& c : cases) {
    Settings got = NormalizeSettings(c.locale, c.in);
    Settings want{c.wantLoc, c.wantCats};
    EXPECT_TRUE(EqualSettings(got, want))
        << c.name << ": got " << ojson(got).dump() << " want " << ojson(want).dump();
  }
}

TEST(EqualSettings, FieldByField) {
  Settings base{{"q", "n", "a", "c", "t", 1.5, 2.5}, {"top", "ai"}};
  EXPECT_TRUE(EqualSettings(base, base));
  // Returns whether the altered copy still equals the base, so false means the change was noticed.
  auto changed = [&](auto mutate) {
    Settings s = base;
    mutate(s);
    return EqualSettings(base, s);
  };
  EXPECT_FALSE(changed([](Settings& s) { s.WeatherLocation.Query = "Q"; }));
  EXPECT_FALSE(changed([](Settings& s) { s.WeatherLocation.Name = "n "; }));
  EXPECT_FALSE(changed([](Settings& s) { s.WeatherLocation.Admin1 = ""; }));
  EXPECT_FALSE(changed([](Settings& s) { s.WeatherLocation.Country = "x"; }));
  EXPECT_FALSE(changed([](Settings& s) { s.WeatherLocation.Timezone = "x"; }));
  EXPECT_FALSE(changed([](Settings& s) { s.WeatherLocation.Latitude = 1.25; }));
  EXPECT_FALSE(changed([](Settings& s) { s.WeatherLocation.Longitude = 0; }));
  EXPECT_FALSE(changed([](Settings& s) { s.NewsCategories = {"ai", "top"}; }));
  EXPECT_FALSE(changed([](Settings& s) { s.NewsCategories = {"top"}; }));
  // NaN never equals itself, so settings holding one compare unequal even to the same object.
  Settings nan = base;
  nan.WeatherLocation.Latitude = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(EqualSettings(nan, nan));
}

}  // namespace
}  // namespace calventa::sidebar
