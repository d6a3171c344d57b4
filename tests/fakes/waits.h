// Small helpers the unit tests share: waiting for a condition and proving a
// file untouched.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace calventa::testing {

// Waits for a condition (never a timing assertion: a slow machine only waits longer).
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// Type, size and content of whatever is at path, to prove it untouched.
inline std::string fingerprint(const std::string& path) {
#ifdef _WIN32
  namespace fs = std::filesystem;
  std::error_code ec;
  auto status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) return "missing";
  std::string out = std::to_string(static_cast<int>(status.type()));
  if (fs::is_regular_file(status)) {
    out += ":" + std::to_string(fs::file_size(path, ec));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out += ":" + text.str();
  }
  return out;
#else
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  std::string out = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size);
  if (S_ISREG(st.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out += ":" + text.str();
  }
  return out;
#endif
}

}  // namespace calventa::testing
