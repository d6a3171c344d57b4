// Sidebar settings and snapshot records: the JSON under "sidebarSettings"
// and "sidebar".
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace calventa::sidebar {

struct WeatherLocation {
  std::string Query, Name, Admin1, Country, Timezone;
  double Latitude = 0;
  double Longitude = 0;
};

struct Settings {
  WeatherLocation WeatherLocation;
  std::vector<std::string> NewsCategories;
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
  std::string ID, Title, Summary, URL, Source, Category;
  int64_t PublishedUnix = 0;
};

struct NewsSnapshot {
  bool Ready = false;
  bool Loading = false;
  std::string Error;
  int64_t UpdatedUnix = 0;
  std::map<std::string, std::vector<NewsStory>> Categories;
};

struct Snapshot {
  WeatherSnapshot Weather;
  NewsSnapshot News;
};

void to_json(nlohmann::ordered_json& j, const WeatherLocation& v);
void to_json(nlohmann::ordered_json& j, const Settings& v);
void to_json(nlohmann::ordered_json& j, const WeatherSnapshot& v);
void to_json(nlohmann::ordered_json& j, const NewsStory& v);
void to_json(nlohmann::ordered_json& j, const NewsSnapshot& v);
void to_json(nlohmann::ordered_json& j, const Snapshot& v);

}  // namespace calventa::sidebar
