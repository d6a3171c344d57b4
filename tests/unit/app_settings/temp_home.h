// A private home for one test, removed afterwards, so no test ever touches
// the real user's files. The code under test is handed env(), which points
// HOME and XDG_CONFIG_HOME there; the process's own environment stays as it is.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/private_home.h"

namespace calventa::testing {

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.path().empty());
    root_ = home_.path();
    env().set("LC_ALL", "en_US.UTF-8");
    oldUmask_ = ::umask(022);
  }

  void TearDown() override { ::umask(oldUmask_); }

  // The environment the code under test reads; tests may change it.
  MapEnvironment& env() { return *home_.environment(); }
  std::string configDir() const { return home_.configDir(); }
  std::string settingsPath() const { return home_.settingsPath(); }

  void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static bool exists(const std::string& path) { return std::filesystem::exists(path); }

  // Every entry of dir, to catch temporary files left behind.
  static std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string root_;

 private:
  PrivateHome home_;
  mode_t oldUmask_ = 022;
};

}  // namespace calventa::testing
