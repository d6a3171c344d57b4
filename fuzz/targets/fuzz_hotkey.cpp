// The hotkey parser on any text: a binding it accepts has a canonical form
// that parses to the same binding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/hotkey_binding.h"

using namespace calventa::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  (void)normalizeStoredGlobalHotkey(text);
  (void)hotkeyKeyName(text);
  auto spec = parseGlobalHotkeyBinding(text);
  if (!spec) return 0;
  auto again = parseGlobalHotkeyBinding(spec->display);
  if (!again || again->display != spec->display || again->chord != spec->chord)
    __builtin_trap();
  return 0;
}
