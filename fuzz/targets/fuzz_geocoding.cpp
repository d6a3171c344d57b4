// The geocoding decoder on any bytes, and the label made from a result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sidebar/weather.h"

using namespace calventa::sidebar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  auto results = decodeGeocoding(body);
  if (!results) return 0;
  for (const auto& r : *results) {
    WeatherLocation loc{"q", r.Name, r.Admin1, r.Country, r.Timezone, r.Latitude, r.Longitude};
    if (formatLocationLabel(loc).empty()) __builtin_trap();
    (void)formatFloat(r.Latitude);
    (void)hasCoordinates(loc);
  }
  return 0;
}
