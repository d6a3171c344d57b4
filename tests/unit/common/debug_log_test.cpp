#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "common/debug_log.h"

using namespace calventa;

namespace {

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/calventa-log-XXXXXX";
    dir_ = mkdtemp(tmpl);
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

TEST_F(DebugLogTest, LinesCarryDateAndTime) {
  ASSERT_TRUE(openDebugLog(path_));
  debugPrintf("startup");
  debugPrintf("tray event: %s\n", "quit");
  auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  EXPECT_TRUE(std::regex_search(l[0], stamp)) << l[0];
  EXPECT_EQ(l[0].substr(20), "startup");
  EXPECT_EQ(l[1].substr(20), "tray event: quit") << "no doubled line feed";
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DebugLogTest, OpeningTruncates) {
  ASSERT_TRUE(openDebugLog(path_));
  debugPrintf("first process");
  ASSERT_TRUE(openDebugLog(path_));
  debugPrintf("second process");
  auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_NE(l[0].find("second process"), std::string::npos);
}

TEST_F(DebugLogTest, RefusesALink) {
  std::string target = dir_ + "/victim";
  { std::ofstream(target) << "keep me\n"; }
  ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
  EXPECT_FALSE(openDebugLog(path_));
  debugPrintf("must go nowhere");
  std::ifstream in(target);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "keep me\n");
}

TEST_F(DebugLogTest, TwoWritersNeverCorruptEachOther) {
  // A second writer on its own descriptor, as the other process would have.
  ASSERT_TRUE(openDebugLog(path_));
  pid_t child = fork();
  if (child == 0) {
    openDebugLog(path_ + "");  // truncates, like a starting settings process
    for (int i = 0; i < 300; ++i) debugPrintf("child line %03d with some padding text", i);
    _exit(0);
  }
  for (int i = 0; i < 300; ++i) debugPrintf("parent line %03d with some padding text", i);
  int status = 0;
  waitpid(child, &status, 0);
  std::regex whole(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} (parent|child) line \d{3} with some padding text$)");
  auto l = lines();
  ASSERT_FALSE(l.empty());
  for (const auto& line : l) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(DebugLogClosed, PrintingIsSilent) {
  closeDebugLog();
  EXPECT_FALSE(debugLogOpen());
  debugPrintf("nothing happens %d", 1);
}

}  // namespace
