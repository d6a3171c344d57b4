#include "sidebar/types.h"

namespace calventa::sidebar {

void to_json(nlohmann::ordered_json& j, const WeatherLocation& v) {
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
  j["summary"] = v.Summary;
  j["url"] = v.URL;
  j["source"] = v.Source;
  j["category"] = v.Category;
  j["publishedUnix"] = v.PublishedUnix;
}

void to_json(nlohmann::ordered_json& j, const NewsSnapshot& v) {
  j = nlohmann::ordered_json::object();
  j["ready"] = v.Ready;
  j["loading"] = v.Loading;
  if (!v.Error.empty()) j["error"] = v.Error;
  if (v.UpdatedUnix != 0) j["updatedUnix"] = v.UpdatedUnix;
  if (!v.Categories.empty()) {
    auto& cats = j["categories"] = nlohmann::ordered_json::object();
    for (const auto& [key, stories] : v.Categories) {
      if (stories.empty()) {
        cats[key] = nullptr;
      } else {
        for (const auto& s : stories) cats[key].push_back(s);
      }
    }
  }
}

void to_json(nlohmann::ordered_json& j, const Snapshot& v) {
  j = nlohmann::ordered_json::object();
  j["weather"] = v.Weather;
  j["news"] = v.News;
}

}  // namespace calventa::sidebar
