// calventactl weather QUERY: resolves the place and prints its weather record.
#include <nlohmann/json.hpp>

#include "commands.h"
#include "common/strings.h"
#include "locale/locale.h"
#include "sidebar/weather.h"

namespace {

int runWeather(const std::vector<std::string>& args) {
  using namespace calventa;
  sidebar::ServiceConfig config;
  config.locale = locale::Detect(processEnvironment());
  std::vector<std::string> words;
  std::string error = calventactl::parseArgs(args,
                                             {{"--geocoding-base", &config.geocodingBase},
                                              {"--forecast-base", &config.forecastBase},
                                              {"--locale", &config.locale}},
                                             words);
  if (!error.empty()) return calventactl::fail(error);
  std::string query;
  for (const auto& w : words) query += (query.empty() ? "" : " ") + w;
  config.locale = trimSpace(config.locale);

  sidebar::WeatherLocation place;
  place.Query = query;
  sidebar::HttpClient client(config.httpTimeout);
  auto weather = sidebar::fetchWeather(client, config, place);
  if (!weather) return calventactl::fail(weather.message());
  nlohmann::ordered_json j = *weather;
  calventactl::printLine(j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  return 0;
}

calventactl::CommandRegistration reg(
    "weather", "weather QUERY [--locale TAG] [--geocoding-base URL] [--forecast-base URL]",
    runWeather);

}  // namespace
