/*
 * Holds the rules for sidebar settings and the JSON form of settings and snapshots. The writers
 * leave out many fields that are empty or zero, and the readers leave an absent or null field at
 * its default, so the two fit together. The readers are templates shared by the from_json
 * overloads of both JSON types; they report a wrong type by throwing, and SettingsFromJson and
 * SnapshotFromJson turn that into an error result. Reading does not normalise: NormalizeSettings
 * is a separate step.
 */
#include "sidebar/types.h"

#include <algorithm>

#include "common/strings.h"
#include "sidebar/weather.h"

namespace calventa::sidebar {

// Lower case, because NormalizeNewsCategories compares lowered keys with them. Built on the first
// call and shared by reference afterwards.
const std::vector<std::string>& KnownNewsCategories() {
  static const std::vector<std::string> keys = {"top",        "world", "business",
                                                "technology", "ai",    "startups"};
  return keys;
}

std::vector<std::string> DefaultNewsCategories() { return {"top", "technology", "ai"}; }

// Keeps the order of first appearance: " AI", "sports", "ai", "World" gives "ai", "world". Unknown
// entries and repeats are dropped without an error, and the result may be empty.
std::vector<std::string> NormalizeNewsCategories(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  const auto& known = KnownNewsCategories();
  for (const auto& entry : list) {
    std::string key = toLowerAscii(trimSpace(entry));
    if (std::find(known.begin(), known.end(), key) == known.end()) continue;
    if (std::find(out.begin(), out.end(), key) != out.end()) continue;
    out.push_back(std::move(key));
  }
  return out;
}

// The category list that comes out is never empty, and a missing Query or Name is taken from the
// other. The locale counts only when neither of the two is given.
Settings NormalizeSettings(const std::string& locale, const Settings& s) {
  WeatherLocation def;
  def.Query = defaultLocationQuery(locale);
  def.Name = def.Query;

  Settings out;
  WeatherLocation loc = s.WeatherLocation;
  loc.Query = trimSpace(loc.Query);
  loc.Name = trimSpace(loc.Name);
  loc.Admin1 = trimSpace(loc.Admin1);
  loc.Country = trimSpace(loc.Country);
  loc.Timezone = trimSpace(loc.Timezone);
  if (loc.Query.empty() && loc.Name.empty()) {
    // Replaces the whole location, so coordinates or a country sent without a query and a name are
    // dropped as well.
    loc = def;
  } else if (loc.Query.empty()) {
    loc.Query = loc.Name;
  } else if (loc.Name.empty()) {
    loc.Name = loc.Query;
  }
  out.WeatherLocation = std::move(loc);
  out.NewsCategories = NormalizeNewsCategories(s.NewsCategories);
  if (out.NewsCategories.empty()) out.NewsCategories = DefaultNewsCategories();
  return out;
}

// UpdateSettings starts a refresh when this is false. Categories are compared in order, so the
// same ones in another order count as a change.
bool EqualSettings(const Settings& a, const Settings& b) {
  const auto& x = a.WeatherLocation;
  const auto& y = b.WeatherLocation;
  // == on doubles already makes a NaN unequal to everything.
  return x.Query == y.Query && x.Name == y.Name && x.Admin1 == y.Admin1 &&
         x.Country == y.Country && x.Timezone == y.Timezone && x.Latitude == y.Latitude &&
         x.Longitude == y.Longitude && a.NewsCategories == b.NewsCategories;
}

// ---- writers ----

void to_json(nlohmann::ordered_json& j, const WeatherLocation& v) {
  // The object is made first so that a location with nothing set is written as {} and not as null.
  j = nlohmann::ordered_json::object();
  if (!v.Query.empty()) j["query"] = v.Query;
  if (!v.Name.empty()) j["name"] = v.Name;
  if (!v.Admin1.empty()) j["admin1"] = v.Admin1;
  if (!v.Country.empty()) j["country"] = v.Country;
  if (!v.Timezone.empty()) j["timezone"] = v.Timezone;
  if (v.Latitude != 0) j["latitude"] = v.Latitude;
  if (v.Longitude != 0) j["longitude"] = v.Longitude;
}

void to_json(nlohmann::ordered_json& j, const Settings& v) {
  j = nlohmann::ordered_json::object();
  j["weatherLocation"] = v.WeatherLocation;
  if (!v.NewsCategories.empty()) j["newsCategories"] = v.NewsCategories;
}

void to_json(nlohmann::ordered_json& j, const WeatherSnapshot& v) {
  j = nlohmann::ordered_json::object();
  // The flags are written even when false. A number that is 0, such as a temperature of exactly 0
  // degrees, is left out, so whoever reads this must take an absent number as 0.
  j["ready"] = v.Ready;
  j["loading"] = v.Loading;
  if (!v.Error.empty()) j["error"] = v.Error;
  if (v.UpdatedUnix != 0) j["updatedUnix"] = v.UpdatedUnix;
  if (!v.LocationLabel.empty()) j["locationLabel"] = v.LocationLabel;
  if (!v.ConditionKey.empty()) j["conditionKey"] = v.ConditionKey;
  if (!v.IconKey.empty()) j["iconKey"] = v.IconKey;
  if (v.TemperatureC != 0) j["temperatureC"] = v.TemperatureC;
  if (v.ApparentTemperatureC != 0) j["apparentTemperatureC"] = v.ApparentTemperatureC;
  if (v.TemperatureMaxC != 0) j["temperatureMaxC"] = v.TemperatureMaxC;
  if (v.TemperatureMinC != 0) j["temperatureMinC"] = v.TemperatureMinC;
  if (v.WindSpeedKPH != 0) j["windSpeedKph"] = v.WindSpeedKPH;
  if (v.PrecipitationProbability != 0) j["precipitationProbability"] = v.PrecipitationProbability;
  j["isDay"] = v.IsDay;
}

void to_json(nlohmann::ordered_json& j, const NewsStory& v) {
  j = nlohmann::ordered_json::object();
  j["id"] = v.ID;
  j["title"] = v.Title;
  if (!v.Summary.empty()) j["summary"] = v.Summary;
  j["source"] = v.Source;
  j["url"] = v.URL;
  if (v.PublishedUnix != 0) j["publishedUnix"] = v.PublishedUnix;
}

void to_json(nlohmann::ordered_json& j, const NewsSnapshot& v) {
  j = nlohmann::ordered_json::object();
  j["ready"] = v.Ready;
  j["loading"] = v.Loading;
  if (!v.Error.empty()) j["error"] = v.Error;
  if (v.UpdatedUnix != 0) j["updatedUnix"] = v.UpdatedUnix;
  if (!v.Categories.empty()) {
    auto cats = nlohmann::ordered_json::object();
    for (const auto& [key, stories] : v.Categories) {
      if (stories.empty()) {
        // null keeps the key of a category without stories; readNews turns it back into an empty
        // list.
        cats[key] = nullptr;
      } else {
        auto list = nlohmann::ordered_json::array();
        for (const auto& s : stories) list.push_back(s);
        cats[key] = std::move(list);
      }
    }
    j["categories"] = std::move(cats);
  }
}

void to_json(nlohmann::ordered_json& j, const Snapshot& v) {
  j = nlohmann::ordered_json::object();
  j["weather"] = v.Weather;
  j["news"] = v.News;
}

// ---- readers ----

namespace {

// Absent and null both leave the field as it is, like a zero value.
template <class J, class T>
void read(const J& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  // get throws a type_error when the value does not convert to T; the FromJson functions catch it.
  out = it->template get<T>();
}

template <class J>
void requireObject(const J& j, const char* what) {
  // null passes, because the readers take it as a default value. The exception is of the library's
  // own kind (302 is its number for a wrong type), so one catch handles it and those from get.
  if (!j.is_object() && !j.is_null())
    throw nlohmann::json::type_error::create(302, std::string(what) + " must be an object",
                                             nullptr);
}

template <class J>
void readLocation(const J& j, WeatherLocation& v) {
  requireObject(j, "weatherLocation");
  // Reset first: read leaves absent fields alone, so old values of v would otherwise survive.
  v = WeatherLocation{};
  if (j.is_null()) return;
  read(j, "query", v.Query);
  read(j, "name", v.Name);
  read(j, "admin1", v.Admin1);
  read(j, "country", v.Country);
  read(j, "timezone", v.Timezone);
  read(j, "latitude", v.Latitude);
  read(j, "longitude", v.Longitude);
}

template <class J>
void readSettings(const J& j, Settings& v) {
  requireObject(j, "sidebar settings");
  v = Settings{};
  if (j.is_null()) return;
  if (auto it = j.find("weatherLocation"); it != j.end()) readLocation(*it, v.WeatherLocation);
  read(j, "newsCategories", v.NewsCategories);
}

template <class J>
void readWeather(const J& j, WeatherSnapshot& v) {
  requireObject(j, "weather");
  v = WeatherSnapshot{};
  if (j.is_null()) return;
  read(j, "ready", v.Ready);
  // Read as stored; loadCache sets it back to false afterwards.
  read(j, "loading", v.Loading);
  read(j, "error", v.Error);
  read(j, "updatedUnix", v.UpdatedUnix);
  read(j, "locationLabel", v.LocationLabel);
  read(j, "conditionKey", v.ConditionKey);
  read(j, "iconKey", v.IconKey);
  read(j, "temperatureC", v.TemperatureC);
  read(j, "apparentTemperatureC", v.ApparentTemperatureC);
  read(j, "temperatureMaxC", v.TemperatureMaxC);
  read(j, "temperatureMinC", v.TemperatureMinC);
  read(j, "windSpeedKph", v.WindSpeedKPH);
  read(j, "precipitationProbability", v.PrecipitationProbability);
  read(j, "isDay", v.IsDay);
}

template <class J>
void readStory(const J& j, NewsStory& v) {
  requireObject(j, "news story");
  v = NewsStory{};
  // A null entry becomes a story with default fields; readNews does not skip it.
  if (j.is_null()) return;
  read(j, "id", v.ID);
  read(j, "title", v.Title);
  read(j, "summary", v.Summary);
  read(j, "source", v.Source);
  read(j, "url", v.URL);
  read(j, "publishedUnix", v.PublishedUnix);
}

template <class J>
void readNews(const J& j, NewsSnapshot& v) {
  requireObject(j, "news");
  v = NewsSnapshot{};
  if (j.is_null()) return;
  read(j, "ready", v.Ready);
  read(j, "loading", v.Loading);
  read(j, "error", v.Error);
  read(j, "updatedUnix", v.UpdatedUnix);
  auto it = j.find("categories");
  if (it == j.end() || it->is_null()) return;
  requireObject(*it, "categories");
  for (const auto& [key, list] : it->items()) {
    // The key is created before the null check, so a category without stories survives a write and
    // a read. Keys are not checked against KnownNewsCategories.
    auto& stories = v.Categories[key];
    if (list.is_null()) continue;
    if (!list.is_array())
      throw nlohmann::json::type_error::create(302, "category " + key + " must be a list",
                                               nullptr);
    for (const auto& s : list) {
      NewsStory story;
      readStory(s, story);
      stories.push_back(std::move(story));
    }
  }
}

template <class J>
void readSnapshot(const J& j, Snapshot& v) {
  requireObject(j, "snapshot");
  v = Snapshot{};
  if (j.is_null()) return;
  // A missing part leaves that half at its default, so a cache with only weather can still be
  // used.
  if (auto it = j.find("weather"); it != j.end()) readWeather(*it, v.Weather);
  if (auto it = j.find("news"); it != j.end()) readNews(*it, v.News);
}

}  // namespace

// These let the JSON library convert the types itself, for example in get. They throw on a wrong
// type; code that wants a Result uses the FromJson functions below.
void from_json(const nlohmann::ordered_json& j, WeatherLocation& v) { readLocation(j, v); }
void from_json(const nlohmann::ordered_json& j, Settings& v) { readSettings(j, v); }
void from_json(const nlohmann::ordered_json& j, WeatherSnapshot& v) { readWeather(j, v); }
void from_json(const nlohmann::ordered_json& j, NewsStory& v) { readStory(j, v); }
void from_json(const nlohmann::ordered_json& j, NewsSnapshot& v) { readNews(j, v); }
void from_json(const nlohmann::ordered_json& j, Snapshot& v) { readSnapshot(j, v); }
void from_json(const nlohmann::json& j, WeatherLocation& v) { readLocation(j, v); }
void from_json(const nlohmann::json& j, Settings& v) { readSettings(j, v); }
void from_json(const nlohmann::json& j, Snapshot& v) { readSnapshot(j, v); }

// A string where a list belongs, as in "newsCategories": "ai", ends here as an error with the
// library's message. s is local to the try block, so no half-read settings get out.
Result<Settings> SettingsFromJson(const nlohmann::ordered_json& j) {
  try {
    Settings s;
    readSettings(j, s);
    return s;
  } catch (const nlohmann::json::exception& e) {
    return errorf("decode sidebar settings: %s", e.what());
  }
}

// loadCache relies on this for valid JSON of the wrong shape: it gets an error instead of an
// exception and starts with an empty snapshot.
Result<Snapshot> SnapshotFromJson(const nlohmann::ordered_json& j) {
  try {
    Snapshot s;
    readSnapshot(j, s);
    return s;
  } catch (const nlohmann::json::exception& e) {
    return errorf("decode sidebar snapshot: %s", e.what());
  }
}

}  // namespace calventa::sidebar
