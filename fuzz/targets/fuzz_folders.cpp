// The application folder decoders on any bytes: the file's lenient reading
// and the page's strict one never throw, and a saved list reads back whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/app_folders.h"

using namespace calventa::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  (void)decodeAppFoldersText(text);
  std::vector<Fallback> fallbacks;
  auto folders = decodeAppFoldersLenient(text, fallbacks);
  if (!folders) return 0;
  std::string saved = encodeAppFolders(normalizeAppFolders(*folders));
  auto back = decodeAppFoldersText(saved);
  if (!back) __builtin_trap();
  if (encodeAppFolders(normalizeAppFolders(*back)) != saved) __builtin_trap();
  return 0;
}
