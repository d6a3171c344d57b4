// The forecast decoder on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sidebar/weather.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  auto w = calventa::sidebar::decodeForecast(body);
  if (w && (w->ConditionKey.empty() || w->IconKey.empty())) __builtin_trap();
  return 0;
}
