// Sidebar settings and snapshot records: the JSON under "sidebarSettings",
// "sidebar" and in the cache file.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/result.h"

namespace calventa::sidebar {

struct WeatherLocation {
  std::string Query, Name, Admin1, Country, Timezone;
  // Both 0 means not yet known; one of them 0 is a place on the equator or
  // the prime meridian.
  double Latitude = 0;
  double Longitude = 0;
};

struct Settings {
  sidebar::WeatherLocation WeatherLocation;
  std::vector<std::string> NewsCategories;  // category keys in the user's order
};

struct WeatherSnapshot {
  bool Ready = false;
  bool Loading = false;
  std::string Error;
  int64_t UpdatedUnix = 0;
  std::string LocationLabel, ConditionKey, IconKey;
  double TemperatureC = 0, ApparentTemperatureC = 0, TemperatureMaxC = 0, TemperatureMinC = 0;
  double WindSpeedKPH = 0;
  int64_t PrecipitationProbability = 0;
  bool IsDay = false;
};

struct NewsStory {
  std::string ID, Title, Summary, Source, URL;
  int64_t PublishedUnix = 0;
};

struct NewsSnapshot {
  bool Ready = false;
  bool Loading = false;
  std::string Error;
  int64_t UpdatedUnix = 0;
  // Keyed by category; std::map keeps the keys in alphabetical order.
  std::map<std::string, std::vector<NewsStory>> Categories;
};

struct Snapshot {
  WeatherSnapshot Weather;
  NewsSnapshot News;
};

// The six category keys, in the order of the feed table.
const std::vector<std::string>& KnownNewsCategories();
// "top", "technology", "ai".
std::vector<std::string> DefaultNewsCategories();

// Trims and lower-cases each entry, keeps known keys once, in order of first appearance.
std::vector<std::string> NormalizeNewsCategories(const std::vector<std::string>& list);
// Fills the default city and categories and trims the location's texts.
Settings NormalizeSettings(const std::string& locale, const Settings& s);
// Field by field, as given (no normalisation); a NaN coordinate equals nothing.
bool EqualSettings(const Settings& a, const Settings& b);

// JSON. Writers leave out empty and zero values as the records' tables say.
// Readers treat absent keys as empty or zero and a null category list as
// empty; a value of the wrong type throws nlohmann::json::exception (use
// SettingsFromJson / SnapshotFromJson for an error value instead).
void to_json(nlohmann::ordered_json& j, const WeatherLocation& v);
void to_json(nlohmann::ordered_json& j, const Settings& v);
void to_json(nlohmann::ordered_json& j, const WeatherSnapshot& v);
void to_json(nlohmann::ordered_json& j, const NewsStory& v);
void to_json(nlohmann::ordered_json& j, const NewsSnapshot& v);
void to_json(nlohmann::ordered_json& j, const Snapshot& v);

void from_json(const nlohmann::ordered_json& j, WeatherLocation& v);
void from_json(const nlohmann::ordered_json& j, Settings& v);
void from_json(const nlohmann::ordered_json& j, WeatherSnapshot& v);
void from_json(const nlohmann::ordered_json& j, NewsStory& v);
void from_json(const nlohmann::ordered_json& j, NewsSnapshot& v);
void from_json(const nlohmann::ordered_json& j, Snapshot& v);

// The same readers for the unordered json type.
void from_json(const nlohmann::json& j, WeatherLocation& v);
void from_json(const nlohmann::json& j, Settings& v);
void from_json(const nlohmann::json& j, Snapshot& v);

Result<Settings> SettingsFromJson(const nlohmann::ordered_json& j);
Result<Snapshot> SnapshotFromJson(const nlohmann::ordered_json& j);

}  // namespace calventa::sidebar
