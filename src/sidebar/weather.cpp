#include "sidebar/weather.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "common/strings.h"
#include "sidebar/text.h"

namespace calventa::sidebar {

namespace {

using json = nlohmann::json;

// A decode failure inside our own checks; caught right where decoding ends.
struct DecodeError {
  std::string message;
};

// nlohmann prefixes its texts with "[json.exception.parse_error.101] ".
std::string jsonErrorText(const std::exception& e) {
  std::string s = e.what();
  if (startsWith(s, "[json.exception.")) {
    auto end = s.find("] ");
    if (end != std::string::npos) s = s.substr(end + 2);
  }
  return s;
}

const json* field(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

double numberValue(const json& v, const std::string& what) {
  if (!v.is_number()) throw DecodeError{what + " is not a number"};
  return v.get<double>();
}

int64_t integerValue(const json& v, const std::string& what) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15)
      return static_cast<int64_t>(d);
  }
  throw DecodeError{what + " is not an integer"};
}

double numberField(const json& obj, const char* key, const std::string& where) {
  const json* v = field(obj, key);
  return v ? numberValue(*v, where + "." + key) : 0;
}

int64_t integerField(const json& obj, const char* key, const std::string& where) {
  const json* v = field(obj, key);
  return v ? integerValue(*v, where + "." + key) : 0;
}

std::string textField(const json& obj, const char* key, const std::string& where) {
  const json* v = field(obj, key);
  if (!v) return std::string();
  if (!v->is_string()) throw DecodeError{where + "." + key + " is not a string"};
  return v->get<std::string>();
}

// The first element of a daily list, 0 when the list is empty or absent.
const json* firstOfList(const json& daily, const char* key) {
  const json* list = field(daily, key);
  if (!list) return nullptr;
  if (!list->is_array()) throw DecodeError{std::string("daily.") + key + " is not a list"};
  if (list->empty() || list->front().is_null()) return nullptr;
  return &list->front();
}

size_t countCharacters(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A name of the geocoder's answer as stored and shown: bounded, no control characters.
std::string placeName(const std::string& raw) {
  return truncateText(trimSpace(dropControlCharacters(raw)), kLocationNameLimitBytes);
}

Result<WeatherLocation> resolveWith(const HttpClient& client, const std::string& geocodingBase,
                                    const std::string& query, const std::string& locale) {
  std::string q = trimSpace(query);
  if (q.empty()) return Error("weather location is empty");
  if (countCharacters(q) > kMaxLocationQueryChars)
    return errorf("weather location is too long (at most %zu characters)", kMaxLocationQueryChars);
  auto results = fetchGeocoding(client, geocodingBase, q, locale);
  if (!results) return results.error();
  if (results->empty()) return errorf("no weather location matched %s", quote(q).c_str());
  const auto& r = results->front();
  WeatherLocation loc;
  loc.Query = q;
  loc.Name = placeName(r.Name);
  loc.Admin1 = placeName(r.Admin1);
  loc.Country = placeName(r.Country);
  loc.Timezone = placeName(r.Timezone);
  loc.Latitude = r.Latitude;
  loc.Longitude = r.Longitude;
  return loc;
}

}  // namespace

Result<WeatherLocation> ResolveWeatherLocation(const std::string& query, const std::string& locale,
                                               const ServiceConfig& config, std::shared_ptr<Canceller> canceller) {
  HttpClient client(config.httpTimeout, std::move(canceller));
  return resolveWith(client, config.geocodingBase, query, locale);
}

Result<std::vector<GeocodingResult>> fetchGeocoding(const HttpClient& client,
                                                    const std::string& geocodingBase,
                                                    const std::string& query,
                                                    const std::string& locale) {
  std::string url = joinURL(geocodingBase, "/v1/search",
                            encodeQuery({{"count", "1"},
                                         {"format", "json"},
                                         {"language", localeLanguage(locale)},
                                         {"name", trimSpace(query)}}));
  auto body = client.get(url, kMaxGeocodingBodyBytes, "application/json");
  if (!body) return body.error();
  return decodeGeocoding(*body);
}

Result<std::vector<GeocodingResult>> decodeGeocoding(const std::string& body) {
  try {
    json doc = json::parse(body);
    if (!doc.is_object()) throw DecodeError{"answer is not an object"};
    std::vector<GeocodingResult> out;
    const json* results = field(doc, "results");
    if (!results) return out;
    if (!results->is_array()) throw DecodeError{"results is not a list"};
    for (const auto& r : *results) {
      if (!r.is_object()) throw DecodeError{"result is not an object"};
      GeocodingResult g;
      g.Name = textField(r, "name", "result");
      g.Admin1 = textField(r, "admin1", "result");
      g.Country = textField(r, "country", "result");
      g.Timezone = textField(r, "timezone", "result");
      g.Latitude = numberField(r, "latitude", "result");
      g.Longitude = numberField(r, "longitude", "result");
      out.push_back(std::move(g));
    }
    return out;
  } catch (const DecodeError& e) {
    return errorf("decode geocoding response: %s", e.message.c_str());
  } catch (const json::exception& e) {
    return errorf("decode geocoding response: %s", jsonErrorText(e).c_str());
  }
}

Result<WeatherSnapshot> decodeForecast(const std::string& body) {
  try {
    json doc = json::parse(body);
    if (!doc.is_object()) throw DecodeError{"answer is not an object"};
    // Without "current" there is nothing to show; a record of zeros would
    // read as 0 degrees.
    const json* current = field(doc, "current");
    if (!current) throw DecodeError{"missing \"current\""};
    if (!current->is_object()) throw DecodeError{"\"current\" is not an object"};

    WeatherSnapshot w;
    w.Ready = true;
    w.TemperatureC = numberField(*current, "temperature_2m", "current");
    w.ApparentTemperatureC = numberField(*current, "apparent_temperature", "current");
    int64_t code = integerField(*current, "weather_code", "current");
    int64_t isDay = integerField(*current, "is_day", "current");
    w.WindSpeedKPH = numberField(*current, "wind_speed_10m", "current");
    if (const json* daily = field(doc, "daily")) {
      if (!daily->is_object()) throw DecodeError{"\"daily\" is not an object"};
      if (const json* v = firstOfList(*daily, "temperature_2m_max"))
        w.TemperatureMaxC = numberValue(*v, "daily.temperature_2m_max");
      if (const json* v = firstOfList(*daily, "temperature_2m_min"))
        w.TemperatureMinC = numberValue(*v, "daily.temperature_2m_min");
      if (const json* v = firstOfList(*daily, "precipitation_probability_max"))
        w.PrecipitationProbability = integerValue(*v, "daily.precipitation_probability_max");
    }
    int c = (code < -1000 || code > 1000) ? -1 : static_cast<int>(code);
    w.IsDay = isDay == 1;
    w.ConditionKey = weatherCodeToConditionKey(c);
    w.IconKey = weatherCodeToIconKey(c, w.IsDay);
    return w;
  } catch (const DecodeError& e) {
    return errorf("decode weather response: %s", e.message.c_str());
  } catch (const json::exception& e) {
    return errorf("decode weather response: %s", jsonErrorText(e).c_str());
  }
}

Result<WeatherSnapshot> fetchWeather(const HttpClient& client, const ServiceConfig& config,
                                     const WeatherLocation& location) {
  WeatherLocation place = location;
  if (!hasCoordinates(place)) {
    std::string q = trimSpace(place.Query);
    if (q.empty()) q = trimSpace(place.Name);
    // The service's own client, so that stopping the service aborts this too.
    auto resolved = resolveWith(client, config.geocodingBase, q, config.locale);
    if (!resolved) return resolved.error();
    place = std::move(*resolved);
  }

  std::string url = joinURL(
      config.forecastBase, "/v1/forecast",
      encodeQuery({{"latitude", formatFloat(place.Latitude)},
                   {"longitude", formatFloat(place.Longitude)},
                   {"current", "temperature_2m,apparent_temperature,weather_code,is_day,wind_speed_10m"},
                   {"daily", "temperature_2m_max,temperature_2m_min,precipitation_probability_max"},
                   {"forecast_days", "1"},
                   {"timezone", "auto"}}));
  auto body = client.get(url);
  if (!body) return body.error();
  auto w = decodeForecast(*body);
  if (!w) return w.error();
  w->UpdatedUnix = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  w->LocationLabel = formatLocationLabel(place);
  return w;
}

bool hasCoordinates(const WeatherLocation& location) {
  // One coordinate of exactly 0 is a real place on the equator or the prime
  // meridian; only both at 0 (never written to the file) means not looked up.
  return std::isfinite(location.Latitude) && std::isfinite(location.Longitude) &&
         (location.Latitude != 0 || location.Longitude != 0);
}

std::string defaultLocationQuery(const std::string& locale) {
  std::string tag = toLowerAscii(trimSpace(locale));
  if (startsWith(tag, "zh")) return "Shanghai";
  if (startsWith(tag, "ja")) return "Tokyo";
  if (startsWith(tag, "ko")) return "Seoul";
  if (startsWith(tag, "en-gb")) return "London";
  return "New York";
}

std::string formatLocationLabel(const WeatherLocation& location) {
  std::vector<std::string> parts;
  for (const std::string* p : {&location.Name, &location.Admin1, &location.Country}) {
    std::string t = trimSpace(*p);
    if (t.empty()) continue;
    if (!parts.empty() && parts.back() == t) continue;
    parts.push_back(std::move(t));
  }
  if (parts.empty()) {
    std::string q = trimSpace(location.Query);
    return q.empty() ? "Weather" : q;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

std::string localeLanguage(const std::string& locale) {
  std::string t = trimSpace(locale);
  auto dash = t.find('-');
  if (dash != std::string::npos && dash > 0) t.resize(dash);
  t = toLowerAscii(t);
  return t.empty() ? "en" : t;
}

std::string formatFloat(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
  if (ec != std::errc()) return "0";
  std::string s(buf, end);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

std::string weatherCodeToConditionKey(int code) {
  switch (code) {
    case 0: return "clear";
    case 1: return "mainlyClear";
    case 2: return "partlyCloudy";
    case 3: return "overcast";
    case 45: return "fog";
    case 48: return "rimeFog";
    case 51: return "lightDrizzle";
    case 53: return "moderateDrizzle";
    case 55: return "denseDrizzle";
    case 56: return "lightFreezingDrizzle";
    case 57: return "denseFreezingDrizzle";
    case 61: return "slightRain";
    case 63: return "moderateRain";
    case 65: return "heavyRain";
    case 66: return "lightFreezingRain";
    case 67: return "heavyFreezingRain";
    case 71: return "slightSnow";
    case 73: return "moderateSnow";
    case 75: return "heavySnow";
    case 77: return "snowGrains";
    case 80: return "slightRainShowers";
    case 81: return "moderateRainShowers";
    case 82: return "violentRainShowers";
    case 85: return "slightSnowShowers";
    case 86: return "heavySnowShowers";
    case 95: return "thunderstorm";
    case 96: return "thunderstormHail";
    case 99: return "thunderstormHeavyHail";
    default: return "unknown";
  }
}

std::string weatherCodeToIconKey(int code, bool isDay) {
  std::string key = weatherCodeToConditionKey(code);
  if (key == "clear" || key == "mainlyClear") return isDay ? "sun" : "moon";
  if (key == "partlyCloudy") return isDay ? "sunCloud" : "moonCloud";
  if (key == "fog" || key == "rimeFog") return "fog";
  if (key.find("Drizzle") != std::string::npos || key.find("Rain") != std::string::npos)
    return "rain";
  if (key.find("Snow") != std::string::npos || key == "snowGrains") return "snow";
  if (startsWith(key, "thunderstorm")) return "storm";
  return "cloud";
}

}  // namespace calventa::sidebar
