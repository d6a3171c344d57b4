#include "app/app_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "temp_home.h"

namespace calventa::app {
namespace {

using Folders = calventa::testing::TempHomeTest;
using nlohmann::ordered_json;

std::vector<std::string> itemPaths(const AppFolder& f) {
  std::vector<std::string> out;
  for (const auto& i : f.Items) out.push_back(i.Path);
  return out;
}

TEST(NormalizeAppFolders, TrimsMergesAndKeepsBothLists) {
  AppFolder f;
  f.ID = " id ";
  f.Name = " Tools ";
  f.Items = {{" C:\\A.lnk ", " A ", ""}};
  f.ItemPaths = {"C:\\A.lnk", "C:\\B.lnk", ""};
  auto out = normalizeAppFolders({f});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].ID, " id ");
  EXPECT_EQ(out[0].Name, " Tools ");
  ASSERT_EQ(out[0].Items.size(), 2u);
  EXPECT_EQ(out[0].Items[0].Path, "C:\\A.lnk");
  EXPECT_EQ(out[0].Items[0].Name, "A");
  EXPECT_EQ(out[0].Items[1].Path, "C:\\B.lnk");
  EXPECT_EQ(out[0].Items[1].Name, "");
  EXPECT_EQ(out[0].ItemPaths, (std::vector<std::string>{"C:\\A.lnk", "C:\\B.lnk"}));
}

TEST(NormalizeAppFolders, LaterOccurrencesOnlyFillGaps) {
  AppFolder f;
  f.Items = {{"/a", "", ""}, {"/b", "B", "data:b"}, {" /a", " Named A ", " data:a "},
             {"/a", "Other", "data:other"}, {"/A", "", ""}};
  f.ItemPaths = {"/b", " ", "/c"};
  auto out = normalizeAppFolders({f});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(itemPaths(out[0]), (std::vector<std::string>{"/a", "/b", "/A", "/c"}));
  EXPECT_EQ(out[0].ItemPaths, itemPaths(out[0]));
  EXPECT_EQ(out[0].Items[0].Name, "Named A");
  EXPECT_EQ(out[0].Items[0].IconDataURI, "data:a");
  EXPECT_EQ(out[0].Items[1].Name, "B");
}

TEST(NormalizeAppFolders, KeepsEveryFolderInOrder) {
  std::vector<AppFolder> in = {{"same", "One", {}, {}}, {"same", "Two", {" "}, {}}, {"", "", {}, {}}};
  auto out = normalizeAppFolders(in);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].Name, "One");
  EXPECT_EQ(out[1].Name, "Two");
  EXPECT_TRUE(out[1].ItemPaths.empty());
  EXPECT_TRUE(out[1].Items.empty());
  EXPECT_TRUE(normalizeAppFolders({}).empty());
}

TEST(EncodeAppFolders, ExactBytes) {
  EXPECT_EQ(encodeAppFolders({}), "[]");
  std::vector<AppFolder> folders = {
      {"f1", "Games & <Fun>", {"/a"}, {{"/a", "A\xE2\x80\xA8" "B\xE2\x80\xA9", "data:x"}}},
      {"f2", "Empty", {}, {}}};
  EXPECT_EQ(encodeAppFolders(normalizeAppFolders(folders)), R"([
  {
    "id": "f1",
    "name": "Games \u0026 \u003cFun\u003e",
    "itemPaths": [
      "/a"
    ],
    "items": [
      {
        "path": "/a",
        "name": "A\u2028B\u2029",
        "iconDataURI": "data:x"
      }
    ]
  },
  {
    "id": "f2",
    "name": "Empty"
  }
])");
  // The escapes read back as the original characters.
  auto back = decodeAppFoldersText(encodeAppFolders(folders));
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ((*back)[0].Name, "Games & <Fun>");
  EXPECT_EQ((*back)[0].Items[0].Name, "A\xE2\x80\xA8" "B\xE2\x80\xA9");
}

TEST(DecodeAppFolders, KeysInAnyCaseAndTypesChecked) {
  auto ok = decodeAppFoldersText(R"([{"ID": "x", "NAME": "N", "ItemPaths": ["/p", null],
      "ITEMS": [{"Path": "/q", "IconDataUri": "data:q", "unknown": 1}, null], "extra": true}, null])");
  ASSERT_TRUE(ok.ok()) << ok.message();
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0].ID, "x");
  EXPECT_EQ((*ok)[0].Name, "N");
  EXPECT_EQ((*ok)[0].ItemPaths, (std::vector<std::string>{"/p", ""}));
  ASSERT_EQ((*ok)[0].Items.size(), 2u);
  EXPECT_EQ((*ok)[0].Items[0].IconDataURI, "data:q");
  EXPECT_EQ((*ok)[1].ID, "");

  auto empty = decodeAppFoldersText("null");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());

  for (const char* bad : {"", "{}", "[1]", R"([{"id": 5}])", R"([{"itemPaths": "/a"}])",
                          R"([{"items": [{"path": ["/a"]}]}])", R"([{"items": {}}])", "[{]"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(decodeAppFoldersText(bad).ok());
  }
}

TEST_F(Folders, NoFileIsTheEmptyListAndTimeZero) {
  auto path = appFoldersFilePath(env());
  ASSERT_TRUE(path.ok()) << path.message();
  EXPECT_EQ(*path, configDir() + "/app_folders.json");
  auto folders = loadAppFoldersFile(*path);
  ASSERT_TRUE(folders.ok()) << folders.message();
  EXPECT_TRUE(folders->empty());
  auto mtime = appFoldersModifiedUnixMilli(*path);
  ASSERT_TRUE(mtime.ok());
  EXPECT_EQ(*mtime, 0);
  EXPECT_FALSE(exists(*path));
}

TEST_F(Folders, SaveLoadAndModificationTime) {
  std::string path = *appFoldersFilePath(env());
  ASSERT_TRUE(saveAppFoldersFile(path, {}).ok());
  EXPECT_EQ(readFile(path), "[]");

  auto before = std::chrono::system_clock::now();
  AppFolder first{"a", "First", {"/x"}, {}};
  AppFolder second{"b", "Second", {" /y ", "/y"}, {}};
  ASSERT_TRUE(saveAppFoldersFile(path, {first}).ok());
  ASSERT_TRUE(saveAppFoldersFile(path, {second}).ok());
  auto loaded = loadAppFoldersFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  ASSERT_EQ(loaded->size(), 1u);
  EXPECT_EQ((*loaded)[0].ID, "b");
  EXPECT_EQ((*loaded)[0].ItemPaths, std::vector<std::string>{"/y"});
  ASSERT_EQ((*loaded)[0].Items.size(), 1u);
  EXPECT_EQ(entries(configDir()), std::vector<std::string>{"app_folders.json"});

  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  auto mtime = appFoldersModifiedUnixMilli(path);
  ASSERT_TRUE(mtime.ok());
  EXPECT_EQ(*mtime, int64_t{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1000000);
  auto beforeMs = std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count();
  EXPECT_GE(*mtime, beforeMs - 2000);
}

TEST_F(Folders, UndecodableFileIsAnErrorAndLeftAlone) {
  std::string path = *appFoldersFilePath(env());
  for (const char* content : {"", "{\"id\": 1}", "[{"}) {
    SCOPED_TRACE(content);
    writeFile(path, content);
    auto loaded = loadAppFoldersFile(path);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.message().rfind("decode app folders: ", 0), 0u) << loaded.message();
    EXPECT_EQ(readFile(path), content);
  }
  writeFile(path, "null");
  auto nothing = loadAppFoldersFile(path);
  ASSERT_TRUE(nothing.ok());
  EXPECT_TRUE(nothing->empty());
}

// What the reader would refuse, or no launcher makes, is refused with a
// clear error and the file stays as it was.
TEST_F(Folders, SizeBoundsRefuseAndKeepTheFile) {
  std::string path = *appFoldersFilePath(env());
  AppFolder ok{"a", "A", {"/x"}, {}};
  ASSERT_TRUE(saveAppFoldersFile(path, {ok}).ok());
  const std::string before = readFile(path);
  auto withName = [](std::string name) { return AppFolder{"id", std::move(name), {"/p"}, {}}; };
  auto withIcon = [](size_t bytes) {
    return AppFolder{"id", "N", {}, {{"/p", "", "data:image/png;base64," + std::string(bytes, 'A')}}};
  };
  std::vector<std::string> manyPaths;
  for (int i = 0; i < 10001; ++i) manyPaths.push_back("/app/" + std::to_string(i));
  std::string accents;
  for (int i = 0; i < 201; ++i) accents += "\xC3\xA9";
  struct Case {
    const char* name;
    std::vector<AppFolder> folders;
    const char* wantPart;
  } cases[] = {
      {"200,000 folders", std::vector<AppFolder>(200000, ok), "200000 folders, at most 1000"},
      {"long name", {ok, withName(accents)}, "the name of folder 2 is longer than 200 characters"},
      {"long id", {AppFolder{std::string(201, 'i'), "N", {}, {}}}, "the id of folder 1"},
      {"many members", {AppFolder{"id", "N", manyPaths, {}}}, "holds 10001 applications"},
      {"long path", {AppFolder{"id", "N", {"/" + std::string(5000, 'p')}, {}}}, "longer than 4096 bytes"},
      {"huge icon", {withIcon(2 << 20)}, "larger than 1 MiB"},
      {"file past 16 MiB", std::vector<AppFolder>(20, withIcon(1000 * 1000)),
       "is more than the 16 MiB that can be read back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Status st = saveAppFoldersFile(path, c.folders);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.message().rfind("cannot save application folders: ", 0), 0u) << st.message();
    EXPECT_NE(st.message().find(c.wantPart), std::string::npos) << st.message();
    EXPECT_EQ(readFile(path), before);
  }
  // At the bounds: 200 two-byte characters are a name.
  accents.resize(400);
  ASSERT_TRUE(saveAppFoldersFile(path, {withName(accents)}).ok());
  auto loaded = loadAppFoldersFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ((*loaded)[0].Name, accents);
}

TEST_F(Folders, FailedSaveLeavesNoTemporaryFile) {
  std::string path = *appFoldersFilePath(env());
  std::filesystem::create_directories(path);
  EXPECT_FALSE(saveAppFoldersFile(path, {{"a", "A", {}, {}}}).ok());
  EXPECT_EQ(entries(configDir()), std::vector<std::string>{"app_folders.json"});
}

}  // namespace
}  // namespace calventa::app
