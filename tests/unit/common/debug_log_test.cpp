#include <gtest/gtest.h>

#include <regex>

#include "common/debug_log.h"
#include "debug_log_fixture.h"

using namespace calventa;

namespace {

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

TEST(DebugLogClosed, PrintingIsSilent) {
  closeDebugLog();
  EXPECT_FALSE(debugLogOpen());
  debugPrintf("nothing happens %d", 1);
}

}  // namespace
