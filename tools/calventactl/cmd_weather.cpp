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
  config.locale = locale::Detect();
  std::string query;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* target = nullptr;
    std::string name = a, value;
    bool inlineValue = false;
    if (auto eq = a.find('='); startsWith(a, "--") && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    if (name == "--geocoding-base") target = &config.geocodingBase;
    else if (name == "--forecast-base") target = &config.forecastBase;
    else if (name == "--locale") target = &config.locale;
    if (target) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) return calventactl::fail(name + " needs a value");
        value = args[++i];
      }
      *target = value;
      continue;
    }
    if (startsWith(a, "--")) return calventactl::fail("unknown option " + a);
    if (!query.empty()) query += ' ';
    query += a;
  }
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
