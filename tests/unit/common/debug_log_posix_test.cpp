// The log where POSIX shows more: its mode, a planted link, a second process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "common/debug_log.h"
#include "debug_log_fixture.h"

using namespace calventa;

namespace {

TEST_F(DebugLogTest, IsPrivateToTheUser) {
  ASSERT_TRUE(openDebugLog(path_));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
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

}  // namespace
