// A new, empty folder of its own under the system's temp folder, for one
// test. Made exclusively, so two tests never share one.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace calventa::testing {

inline std::string makeTempFolder(const std::string& prefix) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto dir = base / (prefix + "-" + std::to_string(rng() % 1000000000));
    if (std::filesystem::create_directory(dir, ec)) return dir.generic_string();
  }
  return {};
}

}  // namespace calventa::testing
