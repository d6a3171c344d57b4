// The inventory part of the state: encoded item by item once per snapshot,
// free of image bytes, and sharing the encoding of every unchanged item with
// the snapshot before.
#include <gtest/gtest.h>

#include "app/state_parts.h"
#include "desktop/icon_store.h"
#include "fakes/fakes.h"

namespace calventa::app {
namespace {

using nlohmann::ordered_json;

desktop::Item fileItem(desktop::IconStore& icons, int i) {
  desktop::Item item;
  item.ID = item.Path = "/home/u/Desktop/file " + std::to_string(i) + ".txt";
  item.Name = "file " + std::to_string(i) + ".txt";
  item.Category = "document";
  // Every .txt file shows the same 20 KB image.
  item.IconDataURI = icons.Put(std::string(20000, 'p'));
  return item;
}

std::shared_ptr<desktop::Snapshot> snapshotWith(desktop::IconStore& icons, int items) {
  auto s = std::make_shared<desktop::Snapshot>();
  s->Ready = true;
  for (int i = 0; i < items; ++i) s->Items.push_back(fileItem(icons, i));
  return s;
}

// The whole part as the page gets it equals the snapshot's own JSON.
void expectEncodes(const ListPart& part, const desktop::Snapshot& s) {
  EXPECT_EQ(wholeValue(part).dump(), ordered_json(s).dump());
}

TEST(DesktopPartCacheTest, OneEncodingPerSnapshotAndNoImageBytes) {
  desktop::IconStore icons;
  DesktopPartCache cache;
  auto first = snapshotWith(icons, 50);
  auto a = cache.encode(first);
  ASSERT_TRUE(a);
  EXPECT_EQ(cache.encode(first), a) << "the same snapshot is not encoded again";
  EXPECT_EQ(a->listField, "items");
  EXPECT_EQ(a->keyField, "id");
  ASSERT_EQ(a->elements.size(), 50u);
  expectEncodes(*a, *first);
  EXPECT_EQ(std::string(a->elements[7].key()), ordered_json(first->Items[7].ID).dump());
  size_t bytes = a->head.size();
  for (const auto& e : a->elements) {
    EXPECT_EQ(e.json->find("ppppp"), std::string::npos);
    bytes += e.json->size();
  }
  EXPECT_LT(bytes, 50u * 400) << "50 items without their images";
}

TEST(DesktopPartCacheTest, AnEqualRescanKeepsTheVersion) {
  desktop::IconStore icons;
  DesktopPartCache cache;
  auto a = cache.encode(snapshotWith(icons, 50));
  auto second = snapshotWith(icons, 50);
  auto b = cache.encode(second);
  EXPECT_EQ(b, a) << "nothing changed: nothing new to send";
  EXPECT_EQ(cache.encode(second), a);
}

TEST(DesktopPartCacheTest, UnchangedItemsShareTheirEncoding) {
  desktop::IconStore icons;
  DesktopPartCache cache;
  auto before = snapshotWith(icons, 20);
  auto a = cache.encode(before);

  auto changed = snapshotWith(icons, 20);
  changed->Items[3].Name = "renamed.txt";                                // changed
  changed->Items.erase(changed->Items.begin() + 10);                     // removed
  changed->Items.insert(changed->Items.begin() + 5, fileItem(icons, 99));  // added
  changed->LastUpdatedLabel = "later";
  auto b = cache.encode(changed);
  ASSERT_NE(b, a);
  EXPECT_GT(b->version, a->version);
  expectEncodes(*b, *changed);
  EXPECT_EQ(a->head.find("later"), std::string::npos);
  EXPECT_NE(b->head.find("later"), std::string::npos);

  size_t shared = 0;
  for (const auto& e : b->elements)
    for (const auto& old : a->elements)
      if (e.json == old.json) ++shared;
  EXPECT_EQ(shared, 18u) << "20 items, one changed, one removed, one added";
  EXPECT_EQ(b->elements[0].json, a->elements[0].json);
  EXPECT_NE(b->elements[3].json, a->elements[3].json);
  EXPECT_EQ(b->elements[6].json, a->elements[5].json) << "found by key after the insertion";
  EXPECT_NE(*b->elements[3].json, *a->elements[3].json);

  // The page gets only what changed.
  PartTransport t = encodePartTransport("desktop", *b, a.get());
  EXPECT_TRUE(t.dependsOnHeld);
  EXPECT_EQ(t.sent, 2u);
  EXPECT_EQ(t.referenced, 18u);
}

TEST(DesktopPartCacheTest, DuplicateIdsStillEncodeEveryItem) {
  desktop::IconStore icons;
  DesktopPartCache cache;
  auto s = snapshotWith(icons, 3);
  s->Items[1].ID = s->Items[0].ID;
  auto a = cache.encode(s);
  auto t = snapshotWith(icons, 3);
  t->Items[1].ID = t->Items[0].ID;
  t->Items[1].Name = "other";
  auto b = cache.encode(t);
  expectEncodes(*b, *t);
  EXPECT_EQ(b->elements[0].json, a->elements[0].json);
}

TEST(DesktopPartCacheTest, TextIsAsciiSafeForScripts) {
  DesktopPartCache cache;
  auto s = std::make_shared<desktop::Snapshot>();
  desktop::Item item;
  item.ID = std::string("/bad\xff") + "id";
  item.Name = "Caf\xc3\xa9 \xe2\x80\xa8 </script>";
  item.Path = std::string("/bad\xff") + "name";
  s->Items.push_back(item);
  auto p = cache.encode(s);
  for (unsigned char c : p->head) EXPECT_LT(c, 0x80);
  for (unsigned char c : *p->elements[0].json) EXPECT_LT(c, 0x80);
  EXPECT_FALSE(p->elements[0].key().empty()) << "the key as the page reads it";
  EXPECT_EQ(wholeValue(*p)["items"][0]["name"], item.Name);
  auto empty = cache.encode(nullptr);
  EXPECT_TRUE(empty->elements.empty());
  EXPECT_EQ(wholeValue(*empty).dump(), ordered_json(desktop::Snapshot{}).dump());
}

// Without a backend of its own, a shell hands listeners the whole object.
TEST(DesktopPartCacheTest, DefaultEmissionPutsThePartBack) {
  calventa::fakes::FakeWindowShell shell;
  ListPart part;
  part.version = 3;
  part.listField = "items";
  part.keyField = "id";
  part.head = R"({"items":null,"ready":true})";
  part.elements.push_back(keyedElement(std::make_shared<const std::string>(R"({"id":"a"})"), "id"));
  ordered_json state = {{"viewMode", "orb"}, {"desktop", nullptr}, {"locale", "en-US"}};
  shell.emitEventWithPart("calventa:state", state, "desktop", std::make_shared<const ListPart>(part));
  auto events = shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dump(),
            R"({"viewMode":"orb","desktop":{"items":[{"id":"a"}],"ready":true},"locale":"en-US"})");
}

}  // namespace
}  // namespace calventa::app
