// Icons by reference: the content-addressed store, and the inventory's items
// carrying addresses instead of images.
#include <gtest/gtest.h>

#include <set>

#include "desktop/icon_store.h"
#include "desktop/service.h"
#include "fakes/inventory_support.h"
#include "fakes/folder_watcher_fake.h"
#include "fakes/waits.h"

namespace calventa::desktop {
namespace {

using namespace testing;

const std::string kHashA(64, 'a');

TEST(IconStoreTest, IdenticalBytesAreStoredOnceUnderOneAddress) {
  IconStore store;
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "first image";
  std::string a = store.Put(png);
  std::string b = store.Put(std::string(png));  // another buffer, same bytes
  EXPECT_EQ(a, b);
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(store.bytes(), png.size());
  // SHA-256 of the bytes, in lower-case hex.
  EXPECT_EQ(store.Put("abc"),
            "calventa://app/icons/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.png");
  auto hash = IconHashOfAddress(a);
  ASSERT_TRUE(hash);
  auto found = store.Find(*hash);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, png);
  EXPECT_NE(store.Put("other"), a);
  EXPECT_EQ(store.Put(""), "");
}

TEST(IconStoreTest, AddressesAndPathsAreParsedStrictly) {
  struct Case {
    std::string text;
    bool address, path;
  } cases[] = {
      {"calventa://app/icons/" + kHashA + ".png", true, false},
      {"/icons/" + kHashA + ".png", false, true},
      {"calventa://app/icons/" + kHashA.substr(1) + ".png", false, false},   // short
      {"calventa://app/icons/" + kHashA + "a.png", false, false},            // long
      {"calventa://app/icons/" + std::string(64, 'A') + ".png", false, false},  // upper case
      {"calventa://app/icons/" + std::string(63, 'a') + "g.png", false, false},  // not hex
      {"calventa://app/icons/" + kHashA + ".svg", false, false},
      {"/icons/../" + kHashA.substr(3) + ".png", false, false},
      {"/icons/" + kHashA + ".png?x", false, false},
      {"data:image/png;base64,AAAA", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IconHashOfAddress(c.text).has_value(), c.address) << c.text;
    EXPECT_EQ(IconHashOfPath(c.text).has_value(), c.path) << c.text;
  }
  EXPECT_EQ(*IconHashOfPath("/icons/" + kHashA + ".png"), kHashA);
}

TEST(IconStoreTest, DataURIForAnAddressOtherValuesUnchanged) {
  IconStore store;
  std::string address = store.Put("hello");
  EXPECT_EQ(store.DataURIFor(address), "data:image/png;base64,aGVsbG8=");
  EXPECT_EQ(store.DataURIFor("data:image/png;base64,QQ=="), "data:image/png;base64,QQ==");
  EXPECT_EQ(store.DataURIFor(""), "");
  EXPECT_EQ(store.DataURIFor("calventa://app/icons/" + kHashA + ".png"), "");
}

TEST(IconStoreTest, UnreferencedIconsGoOnceTheyExceedTheSpareBudget) {
  IconStore store(10);
  std::string kept = store.Put("kept icon");
  std::string small = store.Put("12345");
  store.Retain({kept});
  EXPECT_EQ(store.size(), 2u) << "5 spare bytes fit the budget: a saved folder copy may still name it";
  std::string big = store.Put("123456789");
  store.Retain({kept});
  EXPECT_EQ(store.size(), 1u);
  EXPECT_TRUE(store.Find(*IconHashOfAddress(kept)));
  EXPECT_FALSE(store.Find(*IconHashOfAddress(small)));
  EXPECT_FALSE(store.Find(*IconHashOfAddress(big)));
  EXPECT_EQ(store.bytes(), std::string("kept icon").size());
}

// PNG bytes by file type, as a desktop's theme gives them: every .txt file
// shows the same image.
class PngIcons final : public platform::FileIcons {
 public:
  Result<std::string> IconDataURI(const std::string&, bool) override {
    return Error("data URIs are not asked for when PNG bytes are given");
  }
  Result<std::string> IconPNG(const std::string& path, bool isDirectory) override {
    std::lock_guard lock(mu);
    ++calls;
    if (isDirectory) return std::string("png:folder");
    auto dot = path.rfind('.');
    return "png:" + (dot == std::string::npos ? std::string("none") : path.substr(dot));
  }
  std::mutex mu;
  int calls = 0;
};

class IconReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = tmp.path() + "/Desktop";
    for (const char* name : {"a.txt", "b.txt", "c.txt", "report.pdf"}) writeFile(desk + "/" + name, "x");
    fs::create_directories(desk + "/Projects");
    icons = std::make_shared<PngIcons>();
    platform.fileIcons = icons;
    platform.clock = std::make_shared<FakeClock>();
    Folders f;
    f.home = tmp.path();
    f.userDesktop = desk;
    service = NewService(platform, f);
  }

  TempDir tmp{"icon-ref"};
  std::string desk;
  std::shared_ptr<PngIcons> icons;
  desktop::InventoryServices platform;
  std::unique_ptr<Service> service;
};

TEST_F(IconReferenceTest, ItemsCarryAddressesAndEachImageIsStoredOnce) {
  auto refreshed = service->refresh("");
  ASSERT_TRUE(refreshed.ok()) << refreshed.message();
  const Snapshot& snapshot = *refreshed;
  ASSERT_EQ(snapshot.Items.size(), 5u);
  std::map<std::string, std::string> byName;
  for (const auto& item : snapshot.Items) {
    ASSERT_TRUE(IconHashOfAddress(item.IconDataURI)) << item.Name << ": " << item.IconDataURI;
    byName[item.Name] = item.IconDataURI;
  }
  EXPECT_EQ(byName["a.txt"], byName["b.txt"]);
  EXPECT_EQ(byName["a.txt"], byName["c.txt"]);
  EXPECT_NE(byName["a.txt"], byName["report.pdf"]);
  EXPECT_NE(byName["a.txt"], byName["Projects"]);
  EXPECT_EQ(service->iconStore()->size(), 3u);
  auto png = service->iconStore()->Find(*IconHashOfAddress(byName["report.pdf"]));
  ASSERT_TRUE(png);
  EXPECT_EQ(*png, "png:.pdf");
  // The page's JSON holds no image bytes at all.
  std::string json = nlohmann::ordered_json(snapshot).dump();
  EXPECT_EQ(json.find("png:"), std::string::npos);
  EXPECT_EQ(json.find("data:"), std::string::npos);
}

TEST_F(IconReferenceTest, RescansReuseIconsAndItemsAndSeeChanges) {
  auto first = service->refresh("").value();
  int calls = icons->calls;
  auto again = service->refresh("").value();
  EXPECT_EQ(icons->calls, calls) << "an unchanged file is not asked for its icon again";
  ASSERT_EQ(again.Items.size(), first.Items.size());
  for (size_t i = 0; i < first.Items.size(); ++i) {
    EXPECT_EQ(again.Items[i].Path, first.Items[i].Path);
    EXPECT_EQ(again.Items[i].IconDataURI, first.Items[i].IconDataURI);
    EXPECT_EQ(again.Items[i].ClassifierText, first.Items[i].ClassifierText);
  }

  // A file replaced by a folder of the same name, at the same time stamp:
  // the item is built anew, not taken from what the last scan built.
  auto mtime = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   fs::file_time_type::clock::to_sys(fs::last_write_time(desk + "/c.txt")).time_since_epoch())
                   .count();
  fs::remove(desk + "/c.txt");
  fs::create_directories(desk + "/c.txt");
  setMtime(desk + "/c.txt", mtime / 1000000000, static_cast<long>(mtime % 1000000000));
  auto changed = service->refresh("").value();
  const Item* c = nullptr;
  for (const auto& item : changed.Items)
    if (item.Name == "c.txt") c = &item;
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsDirectory);
  EXPECT_EQ(c->Category, "folder");
  EXPECT_EQ(*service->iconStore()->Find(*IconHashOfAddress(c->IconDataURI)), "png:folder");
}


// A backend that draws photos' pictures later, as thumbnails are made, and
// tells its listeners then.
class LaterPictures final : public platform::FileIcons {
 public:
  Result<std::string> IconDataURI(const std::string&, bool) override { return Error("unused"); }
  Result<std::string> IconPNG(const std::string& path, bool) override {
    std::lock_guard lock(mu);
    return ready.count(path) ? "png:picture of " + path : std::string("png:type icon");
  }
  void AddListener(platform::IconListener* l) override {
    std::lock_guard lock(mu);
    listeners.push_back(l);
  }
  void RemoveListener(platform::IconListener* l) override {
    std::lock_guard lock(mu);
    std::erase(listeners, l);
  }
  void makePicture(const std::string& path) {
    std::vector<platform::IconListener*> told;
    {
      std::lock_guard lock(mu);
      ready.insert(path);
      told = listeners;
    }
    for (auto* l : told) l->IconsChanged({path});
  }
  std::mutex mu;
  std::set<std::string> ready;
  std::vector<platform::IconListener*> listeners;
};

TEST(PictureIcons, APictureMadeLaterReachesANewSnapshotWithoutAFileChange) {
  TempDir tmp{"pictures"};
  std::string desk = tmp.path() + "/Desktop";
  writeFile(desk + "/photo.png", "x");
  writeFile(desk + "/notes.txt", "x");
  auto icons = std::make_shared<LaterPictures>();
  desktop::InventoryServices platform;
  platform.fileIcons = icons;
  platform.clock = std::make_shared<FakeClock>();
  platform.makeFolderWatcher =
      fakes::ManualFolderWatcher::factory(std::make_shared<fakes::ManualFolderWatcher::State>());
  Folders f;
  f.home = tmp.path();
  f.userDesktop = desk;
  auto service = NewService(platform, f);
  std::mutex mu;
  std::vector<Snapshot> published;
  ASSERT_TRUE(service->Start([&](const Snapshot& s) {
    std::lock_guard lock(mu);
    published.push_back(s);
  }).ok());
  auto iconOf = [&](const Snapshot& s, const std::string& name) {
    for (const auto& item : s.Items)
      if (item.Name == name) return *service->iconStore()->Find(*IconHashOfAddress(item.IconDataURI));
    return std::string("<missing>");
  };
  EXPECT_EQ(iconOf(service->Snapshot(), "photo.png"), "png:type icon");

  icons->makePicture(desk + "/photo.png");
  ASSERT_TRUE(calventa::testing::eventually([&] {
    return iconOf(service->Snapshot(), "photo.png") == "png:picture of " + desk + "/photo.png";
  }));
  EXPECT_EQ(iconOf(service->Snapshot(), "notes.txt"), "png:type icon");
  {
    std::lock_guard lock(mu);
    EXPECT_GE(published.size(), 2u);
  }
  ASSERT_TRUE(service->Stop().ok());
  EXPECT_TRUE(icons->listeners.empty()) << "a stopped service is told nothing more";
}

}  // namespace
}  // namespace calventa::desktop
