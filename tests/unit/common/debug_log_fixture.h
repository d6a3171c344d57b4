// The fixture of the debug log tests: a log in a private folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/debug_log.h"
#include "fakes/temp_folder.h"

namespace calventa {

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = calventa::testing::makeTempFolder("calventa-log");
    path_ = dir_ + "/calventa_debug.log";
  }
  void TearDown() override {
    closeDebugLog();
    std::filesystem::remove_all(dir_);
  }
  std::vector<std::string> lines() {
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::string dir_, path_;
};

}  // namespace calventa
