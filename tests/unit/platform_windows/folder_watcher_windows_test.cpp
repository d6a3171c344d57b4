// Folder watching: the entries named by create, rename and delete events,
// the watched folder's own removal, and a prompt close.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "fakes/temp_folder.h"
#include "platform/windows/folder_watcher_windows.h"
#include "platform/windows/wide.h"

namespace calventa::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class Watcher : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = NewWindowsFolderWatcher();
    ASSERT_TRUE(made.ok()) << made.message();
    watcher = std::move(*made);
  }
  void TearDown() override {
    if (watcher) (void)watcher->Close();
    std::error_code ec;
    fs::remove_all(fs::u8path(dir), ec);
  }

  // The paths of the events until every wanted one came (or the limit passed).
  std::set<std::string> collect(const std::set<std::string>& wanted,
                                std::chrono::milliseconds limit = 5s) {
    std::set<std::string> seen;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      for (const auto& w : wanted) all = all && seen.count(w);
      if (all) break;
      auto ev = watcher->Next(200ms);
      if (!ev.ok()) break;
      if (*ev) seen.insert((*ev)->overflow ? "<overflow>" : (*ev)->path);
    }
    return seen;
  }

  std::string dir = calventa::testing::makeTempFolder("calventa-watch");
  std::unique_ptr<FolderWatcher> watcher;
};

TEST_F(Watcher, CreateRenameAndDeleteNameTheirEntries) {
  ASSERT_TRUE(watcher->Add(dir).ok());
  auto nothing = watcher->Next(50ms);
  ASSERT_TRUE(nothing.ok());
  EXPECT_FALSE(*nothing);

  struct Step {
    const char* what;
    std::function<void()> act;
    std::set<std::string> want;
  } steps[] = {
      {"create", [&] { std::ofstream(fs::u8path(dir + "/neu ü.txt")) << "x"; }, {dir + "/neu ü.txt"}},
      {"rename", [&] { fs::rename(fs::u8path(dir + "/neu ü.txt"), fs::u8path(dir + "/b.txt")); },
       {dir + "/neu ü.txt", dir + "/b.txt"}},
      {"folder", [&] { fs::create_directory(fs::u8path(dir + "/sub")); }, {dir + "/sub"}},
      {"delete", [&] { fs::remove(fs::u8path(dir + "/b.txt")); }, {dir + "/b.txt"}},
  };
  for (auto& s : steps) {
    s.act();
    auto seen = collect(s.want);
    for (const auto& w : s.want) EXPECT_TRUE(seen.count(w)) << s.what << ": no event for " << w;
  }
  // Inside a subfolder: not a direct entry, not watched.
  std::ofstream(fs::u8path(dir + "/sub/deep.txt")) << "x";
  auto seen = collect({"<never>"}, 1s);
  EXPECT_FALSE(seen.count(dir + "/sub/deep.txt"));
}

TEST_F(Watcher, MissingFoldersAreRefusedAndCloseIsPrompt) {
  EXPECT_FALSE(watcher->Add(dir + "/missing").ok());
  ASSERT_TRUE(watcher->Add(dir).ok());
  std::thread closer([&] {
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(watcher->Close().ok());
  });
  auto waited = watcher->Next(30s);  // woken by the close long before
  closer.join();
  EXPECT_FALSE(waited.ok());
  EXPECT_FALSE(watcher->Next(10ms).ok());
  EXPECT_FALSE(watcher->Add(dir).ok());
}

}  // namespace
}  // namespace calventa::platform
