// Weather: a typed place to coordinates (geocoding API), coordinates to
// current conditions and today's range (forecast API), and the keys and
// label the page shows.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "sidebar/config.h"
#include "sidebar/http.h"
#include "sidebar/types.h"

namespace calventa::sidebar {

struct GeocodingResult {
  std::string Name, Admin1, Country, Timezone;
  double Latitude = 0, Longitude = 0;
};

// What the user may type for a place, in characters; a longer text is
// refused before anything is sent.
inline constexpr size_t kMaxLocationQueryChars = 200;
// The place's names as the geocoder gives them are cut to this many bytes.
inline constexpr size_t kLocationNameLimitBytes = 200;

// Resolves what the user typed to the first match, with its own client on
// config's hosts; canceller (may be null) ends the request early.
Result<WeatherLocation> ResolveWeatherLocation(const std::string& query, const std::string& locale,
                                               const ServiceConfig& config,
                                               std::shared_ptr<Canceller> canceller = nullptr);

Result<std::vector<GeocodingResult>> fetchGeocoding(const HttpClient& client,
                                                    const std::string& geocodingBase,
                                                    const std::string& query,
                                                    const std::string& locale);

// True when the place's coordinates are known: both finite and not both 0.
bool hasCoordinates(const WeatherLocation& location);

// The weather record for a place; a place without coordinates is looked up
// first (and not written back).
Result<WeatherSnapshot> fetchWeather(const HttpClient& client, const ServiceConfig& config,
                                     const WeatherLocation& location);

// Decodes a geocoding answer: its results, none when it has no "results".
Result<std::vector<GeocodingResult>> decodeGeocoding(const std::string& body);

// Decodes a forecast answer into a ready record (updatedUnix and label left
// to the caller).
Result<WeatherSnapshot> decodeForecast(const std::string& body);

std::string defaultLocationQuery(const std::string& locale);
std::string formatLocationLabel(const WeatherLocation& location);
std::string localeLanguage(const std::string& locale);
// Four decimals, trailing zeros and point stripped; never uses the process locale.
std::string formatFloat(double value);
std::string weatherCodeToConditionKey(int code);
std::string weatherCodeToIconKey(int code, bool isDay);

}  // namespace calventa::sidebar
