// The settings decoder on any bytes: it never throws, and what it gives
// survives a save and a load unchanged, with nothing falling back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/app_settings.h"

using namespace calventa::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  DecodedSettings first = decodeAppSettingsChecked(text, "en-US");
  if (!first.check.unusable.ok()) return 0;
  std::string saved = encodeAppSettings(first.settings, "en-US");
  DecodedSettings again = decodeAppSettingsChecked(saved, "en-US");
  if (!again.check.unusable.ok() || !again.check.fallbacks.empty()) __builtin_trap();
  if (encodeAppSettings(again.settings, "en-US") != saved) __builtin_trap();
  return 0;
}
