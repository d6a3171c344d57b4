// How the sidebar reaches the network: time-out, cache file, locale and the
// hosts of the weather APIs and feed providers (tests point them at 127.0.0.1).
#pragma once

#include <chrono>
#include <string>

namespace calventa::sidebar {

inline constexpr const char* kDefaultGeocodingBase = "https://geocoding-api.open-meteo.com";
inline constexpr const char* kDefaultForecastBase = "https://api.open-meteo.com";
inline constexpr const char* kDefaultBBCBase = "https://feeds.bbci.co.uk";
inline constexpr const char* kDefaultTechCrunchBase = "https://techcrunch.com";

struct ServiceConfig {
  std::chrono::milliseconds httpTimeout{12000};
  // Empty: nothing is read or written.
  std::string cachePath;
  std::string locale;
  std::chrono::milliseconds refreshInterval{15 * 60 * 1000};

  // Scheme and host (and port), without a trailing path.
  std::string geocodingBase = kDefaultGeocodingBase;
  std::string forecastBase = kDefaultForecastBase;
  std::string bbcBase = kDefaultBBCBase;
  std::string techcrunchBase = kDefaultTechCrunchBase;
};

}  // namespace calventa::sidebar
