// The folder store as the page reaches it through the controller.
#include <gtest/gtest.h>

#include <thread>

#include "settings_harness.h"

namespace calventa {
namespace {

using nlohmann::ordered_json;
using testing::SettingsHarness;

std::string foldersPath(const SettingsHarness& h) { return h.home.configDir() + "/app_folders.json"; }

TEST(AppFolderMethods, FirstRunIsAnEmptyArrayAndTimeZero) {
  SettingsHarness h({});
  auto list = h.app->callMethod("LoadAppFolders", ordered_json::array());
  ASSERT_TRUE(list.ok()) << list.message();
  EXPECT_EQ(list->dump(), "[]");
  auto mtime = h.app->callMethod("GetAppFoldersModifiedUnixMilli", ordered_json::array());
  ASSERT_TRUE(mtime.ok());
  EXPECT_EQ(*mtime, 0);
  EXPECT_FALSE(std::filesystem::exists(foldersPath(h)));
}

TEST(AppFolderMethods, SaveNormalisesAndLoadGivesBothLists) {
  SettingsHarness h({});
  ordered_json page = ordered_json::parse(R"([
    {"id": "f1", "name": "Tools", "items": [{"path": " C:\\A.lnk ", "name": " A "}],
     "itemPaths": ["C:\\A.lnk", "C:\\B.lnk", ""]},
    {"ID": "f1", "Name": "Again"},
    {"id": "f3", "name": "<b>&amp;</b>", "ItemPaths": ["/x"]}
  ])");
  auto saved = h.app->callMethod("SaveAppFolders", ordered_json::array({page}));
  ASSERT_TRUE(saved.ok()) << saved.message();
  auto list = h.app->page().LoadAppFolders();
  ASSERT_TRUE(list.ok()) << list.message();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].dump(), R"({"id":"f1","name":"Tools","itemPaths":["C:\\A.lnk","C:\\B.lnk"],)"
                               R"("items":[{"path":"C:\\A.lnk","name":"A"},{"path":"C:\\B.lnk"}]})");
  EXPECT_EQ((*list)[1].dump(), R"({"id":"f1","name":"Again"})");
  EXPECT_EQ((*list)[2]["name"], "<b>&amp;</b>");
  EXPECT_EQ((*list)[2]["items"].dump(), R"([{"path":"/x"}])");

  std::ifstream in(foldersPath(h), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  EXPECT_NE(content.str().find(R"("name": "\u003cb\u003e\u0026amp;\u003c/b\u003e")"), std::string::npos);
  EXPECT_NE(content.str().back(), '\n');

  auto mtime = h.app->page().GetAppFoldersModifiedUnixMilli();
  ASSERT_TRUE(mtime.ok());
  EXPECT_GT(*mtime, 0);
}

TEST(AppFolderMethods, EmptyOrNullListWritesBrackets) {
  SettingsHarness h({});
  ASSERT_TRUE(h.app->page().SaveAppFolders(ordered_json::array()).ok());
  ASSERT_TRUE(h.app->callMethod("SaveAppFolders", ordered_json::array({nullptr})).ok());
  std::ifstream in(foldersPath(h), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "[]");
}

TEST(AppFolderMethods, BadInputOrFileIsAnError) {
  SettingsHarness h({});
  Status bad = h.app->page().SaveAppFolders(ordered_json::parse(R"([{"id": 7}])"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.message().rfind("decode app folders: ", 0), 0u) << bad.message();
  EXPECT_FALSE(std::filesystem::exists(foldersPath(h)));

  std::filesystem::create_directories(h.home.configDir());
  std::ofstream(foldersPath(h)) << "";
  auto loaded = h.app->page().LoadAppFolders();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.message().rfind("decode app folders: ", 0), 0u) << loaded.message();
}

TEST(AppFolderMethods, OverlappingCallsNeverSeeHalfAFile) {
  SettingsHarness h({});
  std::vector<ordered_json> lists;
  for (int n = 1; n <= 2; ++n) {
    ordered_json list = ordered_json::array();
    for (int i = 0; i < 50 * n; ++i)
      list.push_back({{"id", "f" + std::to_string(i)}, {"name", std::string(100, 'x')},
                      {"itemPaths", {"/apps/" + std::to_string(i) + ".desktop"}}});
    lists.push_back(list);
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        if (t % 2 == 0) {
          if (!h.app->page().SaveAppFolders(lists[(i + t) % 2]).ok()) ++failures;
        } else {
          auto l = h.app->page().LoadAppFolders();
          if (!l.ok() || !(l->empty() || l->size() == 50 || l->size() == 100)) ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace calventa
