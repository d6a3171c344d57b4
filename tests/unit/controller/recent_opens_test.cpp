// The record of recent opens in the configuration folder: a fresh start from
// a missing, damaged or oversized file; merged, ordered and capped writes;
// what the page may send.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/recent_opens.h"
#include "fakes/private_home.h"

namespace calventa::testing {
namespace {

using app::RecentOpen;
using app::RecentOpens;

void writeText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(RecentOpens, AFileThatCannotBeUsedIsAFreshStart) {
  const std::string big(RecentOpens::kReadLimit + 10, ' ');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"not JSON", "{\"opens\": [ {\"key\": "},
      {"not an object", "[1, 2]"},
      {"no list", "{\"version\": 1, \"opens\": {}}"},
      {"oversized", "{\"opens\": []}" + big},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    PrivateHome home;
    const std::string path = home.configDir() + "/" + RecentOpens::kFileName;
    writeText(path, c.text);
    RecentOpens record{Result<std::string>(home.configDir())};
    EXPECT_TRUE(record.list().empty()) << c.name;
    ASSERT_TRUE(record.record({{"/home/u/Desktop/a.txt", 1, 5}}, 10).ok()) << c.name;
    RecentOpens reread{Result<std::string>(home.configDir())};
    EXPECT_EQ(reread.list(), (std::vector<RecentOpen>{{"/home/u/Desktop/a.txt", 1, 5}})) << c.name;
  }
  PrivateHome missing;
  RecentOpens none{Result<std::string>(missing.configDir())};
  EXPECT_TRUE(none.list().empty());
  EXPECT_FALSE(std::filesystem::exists(missing.configDir())) << "reading creates nothing";
}

TEST(RecentOpens, BadRowsAreLeftOutAndNumbersClamped) {
  auto list = app::decodeRecentOpens(nlohmann::json::parse(R"([
    {"key": "/a", "count": 3, "last": 100},
    {"key": "/a", "count": 9, "last": 200},
    {"key": "", "count": 1},
    {"key": 7},
    "text",
    {"key": "/b", "count": -4, "last": -1},
    {"key": "/c", "count": 1e12, "last": "soon"},
    {"key": "/d"}
  ])"));
  EXPECT_EQ(list, (std::vector<RecentOpen>{{"/a", 3, 100}, {"/b", 1, 0}, {"/c", RecentOpens::kMaxCount, 0}, {"/d", 1, 0}}));
  nlohmann::json longKey = nlohmann::json::array({{{"key", std::string(RecentOpens::kMaxKeyBytes + 1, 'x')}}});
  EXPECT_TRUE(app::decodeRecentOpens(longKey).empty());
  EXPECT_TRUE(app::decodeRecentOpens(nlohmann::json::object()).empty());
}

TEST(RecentOpens, OpensMergeNewestFirstAndTheRecordIsCapped) {
  PrivateHome home;
  RecentOpens record{Result<std::string>(home.configDir())};
  for (int i = 0; i < 250; ++i) ASSERT_TRUE(record.record({{"/k" + std::to_string(i), 1, 1000 + i}}, 5000).ok());
  auto list = record.list();
  ASSERT_EQ(list.size(), RecentOpens::kMaxEntries);
  EXPECT_EQ(list.front().key, "/k249");
  EXPECT_EQ(list.back().key, "/k50") << "the oldest opens are forgotten";

  // Counts add up, the later time stays, a time in the future counts as now.
  ASSERT_TRUE(record.record({{"/k100", 2, 900}}, 5000).ok());
  ASSERT_TRUE(record.record({{"/k60", 1, 99999}}, 6000).ok());
  RecentOpens reread{Result<std::string>(home.configDir())};
  list = reread.list();
  ASSERT_EQ(list.size(), RecentOpens::kMaxEntries);
  EXPECT_EQ(list[0], (RecentOpen{"/k60", 2, 6000}));
  auto k100 = std::find_if(list.begin(), list.end(), [](const RecentOpen& r) { return r.key == "/k100"; });
  ASSERT_NE(k100, list.end());
  EXPECT_EQ(*k100, (RecentOpen{"/k100", 3, 1100}));

  // What the page may not send: nothing of it is merged.
  std::vector<RecentOpen> tooMany(RecentOpens::kMaxEntries + 1, RecentOpen{"/x", 1, 1});
  EXPECT_FALSE(record.record(tooMany, 7000).ok());
  EXPECT_FALSE(record.record({{"/ok", 1, 1}, {"", 1, 1}}, 7000).ok());
  EXPECT_FALSE(record.record({{std::string(RecentOpens::kMaxKeyBytes + 1, 'x'), 1, 1}}, 7000).ok());
  EXPECT_EQ(record.list(), list);

  const auto size = std::filesystem::file_size(home.configDir() + "/" + RecentOpens::kFileName);
  EXPECT_LT(size, RecentOpens::kReadLimit);
}

TEST(RecentOpens, WithoutAConfigurationFolderTheRecordLastsTheRun) {
  RecentOpens nowhere{Result<std::string>(Error("no config dir"))};
  EXPECT_FALSE(nowhere.record({{"/a", 1, 1}}, 2).ok());
  EXPECT_EQ(nowhere.list(), (std::vector<RecentOpen>{{"/a", 1, 1}}));
}

}  // namespace
}  // namespace calventa::testing
