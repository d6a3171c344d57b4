// The inventory part of the state: encoded once per snapshot, versioned, and
// free of image bytes once icons travel by address.
#include <gtest/gtest.h>

#include "app/state_parts.h"
#include "desktop/icon_store.h"
#include "fakes/fakes.h"

namespace calventa::app {
namespace {

std::shared_ptr<const desktop::Snapshot> snapshotWith(desktop::IconStore& icons, int items) {
  auto s = std::make_shared<desktop::Snapshot>();
  s->Ready = true;
  for (int i = 0; i < items; ++i) {
    desktop::Item item;
    item.ID = item.Path = "/home/u/Desktop/file " + std::to_string(i) + ".txt";
    item.Name = "file " + std::to_string(i) + ".txt";
    item.Category = "document";
    // Every .txt file shows the same 20 KB image.
    item.IconDataURI = icons.Put(std::string(20000, 'p'));
    s->Items.push_back(item);
  }
  return s;
}

TEST(DesktopPartCacheTest, OneEncodingPerSnapshotAndNoImageBytes) {
  desktop::IconStore icons;
  DesktopPartCache cache;
  auto first = snapshotWith(icons, 50);
  EncodedPart a = cache.encode(first);
  ASSERT_TRUE(a.json);
  EncodedPart b = cache.encode(first);
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.json.get(), b.json.get()) << "the same snapshot is not encoded again";

  auto parsed = nlohmann::ordered_json::parse(*a.json);
  ASSERT_EQ(parsed["items"].size(), 50u);
  EXPECT_EQ(parsed["items"][7]["iconDataURI"], first->Items[7].IconDataURI);
  EXPECT_EQ(a.json->find("ppppp"), std::string::npos);
  EXPECT_LT(a.json->size(), 50u * 400) << "50 items without their images";

  // An equal but new snapshot (a rescan) is a new version.
  auto second = snapshotWith(icons, 50);
  EncodedPart c = cache.encode(second);
  EXPECT_NE(c.version, a.version);
  EXPECT_EQ(*c.json, *a.json);
}

TEST(DesktopPartCacheTest, TextIsAsciiSafeForScripts) {
  DesktopPartCache cache;
  auto s = std::make_shared<desktop::Snapshot>();
  desktop::Item item;
  item.Name = "Caf\xc3\xa9 \xe2\x80\xa8 </script>";
  item.Path = std::string("/bad\xff") + "name";
  s->Items.push_back(item);
  EncodedPart p = cache.encode(s);
  for (unsigned char c : *p.json) EXPECT_LT(c, 0x80);
  auto parsed = nlohmann::ordered_json::parse(*p.json);
  EXPECT_EQ(parsed["items"][0]["name"], item.Name);
  EXPECT_NE(cache.encode(nullptr).json->find("\"items\":[]"), std::string::npos);
}

// Without a backend of its own, a shell hands listeners the whole object.
TEST(DesktopPartCacheTest, DefaultEmissionPutsThePartBack) {
  calventa::fakes::FakeWindowShell shell;
  nlohmann::ordered_json state = {{"viewMode", "orb"}, {"desktop", nullptr}, {"locale", "en-US"}};
  shell.emitEventWithPart("calventa:state", state, "desktop",
                          std::make_shared<const std::string>(R"({"items":[],"ready":true})"), 3);
  auto events = shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dump(), R"({"viewMode":"orb","desktop":{"items":[],"ready":true},"locale":"en-US"})");
}

}  // namespace
}  // namespace calventa::app
