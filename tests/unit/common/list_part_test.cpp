// Keyed list parts: what a push carries for each kind of change, and that the
// receiver rebuilds exactly the whole object from it or refuses.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "common/list_part.h"

namespace calventa {
namespace {

using nlohmann::ordered_json;

struct Held {
  uint64_t version = 0;
  ordered_json value;
};

// What the page's bridge does with a transport: the part rebuilt, or an error.
Held rebuild(const ordered_json& t, const std::optional<Held>& held) {
  if (!t.contains("elements") && !t.contains("delta")) {
    if (!held || held->version != t["version"]) throw std::runtime_error("version never sent");
    return *held;
  }
  std::string list = t["list"], keyField = t["key"];
  ordered_json value = t["head"];
  if (!value.is_object()) throw std::runtime_error("no head");
  ordered_json elements = ordered_json::array();
  if (t.contains("elements")) {
    elements = t["elements"];
  } else {
    if (!held || held->version != t["base"]) throw std::runtime_error("base not held");
    const ordered_json& previous = held->value[list];
    std::map<std::string, size_t> at;
    std::set<std::string> twice;
    for (size_t i = 0; i < previous.size(); ++i) {
      const ordered_json& el = previous[i];
      if (!el.is_object() || !el.contains(keyField) || !el[keyField].is_string()) continue;
      std::string k = el[keyField];
      if (!at.emplace(k, i).second) twice.insert(k);
    }
    for (const ordered_json& entry : t["delta"]) {
      if (entry.is_object()) {
        elements.push_back(entry);
        continue;
      }
      ordered_json k = entry.is_array() ? entry[0] : entry;
      size_t n = entry.is_array() ? entry[1].get<size_t>() : 1;
      if (!k.is_string() || !at.count(k) || twice.count(k)) throw std::runtime_error("unknown key");
      size_t from = at[k];
      if (n < 1 || from + n > previous.size()) throw std::runtime_error("past the end");
      for (size_t i = from; i < from + n; ++i) elements.push_back(previous[i]);
    }
  }
  value[list] = elements;
  return Held{t["version"], value};
}

std::shared_ptr<const std::string> text(const std::string& s) { return std::make_shared<const std::string>(s); }

// Elements "{"id":"<key>","v":<value>}"; a key of "-" leaves the id out.
struct Row {
  std::string key;
  int value = 0;
};

ListPart part(uint64_t version, const std::vector<Row>& rows, const ListPart* reuse = nullptr) {
  ListPart p;
  p.version = version;
  p.listField = "items";
  p.keyField = "id";
  p.head = R"({"items":null,"ready":true,"label":"v)" + std::to_string(version) + "\"}";
  for (const Row& s : rows) {
    std::string json = s.key == "-" ? R"({"v":)" + std::to_string(s.value) + "}"
                                    : R"({"id":")" + s.key + R"(","v":)" + std::to_string(s.value) + "}";
    EncodedElement e = keyedElement(text(json), "id");
    // Unchanged elements share the earlier string, as the state cache does.
    if (reuse)
      for (const EncodedElement& r : reuse->elements)
        if (*r.json == json) e = r;
    p.elements.push_back(e);
  }
  return p;
}

struct Case {
  const char* name;
  std::vector<Row> before;  // empty with noBefore: the first push
  bool noBefore = false;
  std::vector<Row> now;
  bool whole;              // sent whole rather than as a change
  size_t sent, referenced;
  const char* delta = "";  // the delta entries expected, when given
};

class PartTransportTable : public ::testing::TestWithParam<Case> {};

TEST_P(PartTransportTable, RebuildsTheWholeObject) {
  const Case& c = GetParam();
  ListPart before = part(1, c.before);
  ListPart now = part(2, c.now, &before);
  PartTransport t = encodePartTransport("desktop", now, c.noBefore ? nullptr : &before);
  ordered_json j = ordered_json::parse(t.text);
  EXPECT_EQ(j["part"], "desktop");
  EXPECT_EQ(j["version"], 2);
  EXPECT_EQ(j.contains("elements"), c.whole) << t.text;
  EXPECT_EQ(j.contains("delta"), !c.whole) << t.text;
  EXPECT_EQ(t.dependsOnHeld, !c.whole);
  EXPECT_EQ(t.sent, c.sent);
  EXPECT_EQ(t.referenced, c.referenced);
  if (*c.delta) {
    EXPECT_EQ(j["delta"].dump(), c.delta);
  }
  for (unsigned char ch : t.text) EXPECT_LT(ch, 0x80);

  std::optional<Held> held;
  if (!c.noBefore) held = Held{1, wholeValue(before)};
  Held rebuilt = rebuild(j, held);
  EXPECT_EQ(rebuilt.version, 2u);
  EXPECT_EQ(rebuilt.value.dump(), wholeValue(now).dump()) << "key order included";
  EXPECT_EQ(rebuilt.value.begin().key(), "items") << "the list keeps its place";

  // Against anything but the version it was made for, a change is refused.
  if (!c.whole) {
    EXPECT_THROW(rebuild(j, std::nullopt), std::runtime_error);
    EXPECT_THROW(rebuild(j, Held{7, wholeValue(before)}), std::runtime_error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartTransportTable,
    ::testing::Values(
        Case{"first_push", {}, true, {{"a", 1}, {"b", 2}}, true, 2, 0},
        Case{"unchanged", {{"a", 1}, {"b", 2}, {"c", 3}}, false, {{"a", 1}, {"b", 2}, {"c", 3}}, false, 0, 3,
             R"([["a",3]])"},
        Case{"one_changed", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}, false,
             {{"a", 1}, {"b", 9}, {"c", 3}, {"d", 4}}, false, 1, 3, R"(["a",{"id":"b","v":9},["c",2]])"},
        Case{"one_added", {{"a", 1}, {"c", 3}, {"d", 4}}, false, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}},
             false, 1, 3, R"(["a",{"id":"b","v":2},["c",2]])"},
        Case{"one_removed", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}, false, {{"a", 1}, {"c", 3}, {"d", 4}},
             false, 0, 3, R"(["a",["c",2]])"},
        Case{"added_at_the_ends", {{"b", 2}, {"c", 3}}, false, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}, false, 2,
             2, R"([{"id":"a","v":1},["b",2],{"id":"d","v":4}])"},
        Case{"reordered", {{"a", 1}, {"b", 2}, {"c", 3}}, false, {{"c", 3}, {"a", 1}, {"b", 2}}, false, 0, 3,
             R"(["c",["a",2]])"},
        Case{"reversed", {{"a", 1}, {"b", 2}, {"c", 3}}, false, {{"c", 3}, {"b", 2}, {"a", 1}}, false, 0, 3,
             R"(["c","b","a"])"},
        // A key named twice in what the page holds is never referred to.
        Case{"duplicate_keys_held", {{"a", 1}, {"a", 1}, {"b", 2}}, false, {{"a", 1}, {"a", 1}, {"b", 2}},
             false, 2, 1, R"([{"id":"a","v":1},{"id":"a","v":1},"b"])"},
        // Twice in the new list: both refer to the one the page holds.
        Case{"duplicate_keys_now", {{"a", 1}, {"b", 2}}, false, {{"a", 1}, {"b", 2}, {"a", 1}}, false, 0, 3,
             R"([["a",2],"a"])"},
        Case{"every_key_twice", {{"a", 1}, {"a", 2}}, false, {{"a", 1}, {"a", 2}}, true, 2, 0},
        Case{"without_keys", {{"-", 1}, {"b", 2}}, false, {{"-", 1}, {"b", 2}}, false, 1, 1,
             R"([{"v":1},"b"])"},
        Case{"emptied", {{"a", 1}}, false, {}, true, 0, 0},
        Case{"from_empty", {}, false, {{"a", 1}}, true, 1, 0},
        Case{"all_changed", {{"a", 1}, {"b", 2}}, false, {{"a", 5}, {"b", 6}}, true, 2, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PartTransportTest, TheVersionThePageHoldsIsNamedOnly) {
  ListPart p = part(4, {{"a", 1}, {"b", 2}});
  PartTransport t = encodePartTransport("desktop", p, &p);
  EXPECT_EQ(t.text, R"({"part":"desktop","version":4})");
  EXPECT_TRUE(t.dependsOnHeld);
  Held held{4, wholeValue(p)};
  EXPECT_EQ(rebuild(ordered_json::parse(t.text), held).value, held.value);
  EXPECT_THROW(rebuild(ordered_json::parse(t.text), std::nullopt), std::runtime_error);
}

TEST(PartTransportTest, OtherListFieldsAreSentWhole) {
  ListPart before = part(1, {{"a", 1}});
  ListPart now = part(2, {{"a", 1}});
  now.listField = "other";
  now.head = R"({"other":null})";
  EXPECT_FALSE(encodePartTransport("desktop", now, &before).dependsOnHeld);
}

TEST(PartTransportTest, ElementsThatAreNotObjectsAreSentWhole) {
  ListPart before = part(1, {{"a", 1}});
  ListPart now = part(2, {{"a", 1}});
  now.elements.push_back(EncodedElement{text(R"("a")")});  // would read as a reference
  PartTransport t = encodePartTransport("desktop", now, &before);
  EXPECT_FALSE(t.dependsOnHeld);
  EXPECT_EQ(wholeValue(now)["items"][1], "a");
}

TEST(PartTransportTest, OneChangeAmongManyIsSmall) {
  std::vector<Row> rows;
  for (int i = 0; i < 2300; ++i) rows.push_back({"/home/user/Desktop/a fairly long file name " + std::to_string(i), i});
  ListPart before = part(1, rows);
  rows.insert(rows.begin() + 1000, Row{"/home/user/Desktop/added", 1});
  ListPart now = part(2, rows, &before);
  PartTransport whole = encodePartTransport("desktop", now, nullptr);
  PartTransport change = encodePartTransport("desktop", now, &before);
  std::printf("2,301 elements: whole %zu bytes, after one addition %zu bytes\n", whole.text.size(),
              change.text.size());
  EXPECT_LT(change.text.size(), 400u);
  EXPECT_EQ(rebuild(ordered_json::parse(change.text), Held{1, wholeValue(before)}).value, wholeValue(now));
}

struct KeyCase {
  const char* json;
  const char* key;  // "" when there is none
};

class KeyedElementTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyedElementTable, FindsTheTopLevelKey) {
  EncodedElement e = keyedElement(text(GetParam().json), "id");
  EXPECT_EQ(std::string(e.key()), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedElementTable,
    ::testing::Values(KeyCase{R"({"id":"a b","v":1})", R"("a b")"},
                      KeyCase{R"({"v":{"id":"inner"},"w":[1,{"id":"x"}],"id":"outer"})", R"("outer")"},
                      KeyCase{R"({"name":"say \"id\":\"no\"","id":"yes"})", R"("yes")"},
                      KeyCase{R"({"id":"quote \" and \\","v":1})", R"("quote \" and \\")"},
                      KeyCase{R"( { "id" : "spaced" } )", R"("spaced")"},
                      KeyCase{R"({"id":7})", ""}, KeyCase{R"({"ID":"a"})", ""}, KeyCase{R"({"v":1})", ""},
                      KeyCase{R"(["id","a"])", ""}, KeyCase{R"({"id":"unterminated)", ""},
                      KeyCase{"", ""}));

TEST(KeyedElementTest, NoTextNoKey) { EXPECT_TRUE(keyedElement(nullptr, "id").key().empty()); }

// The sender's ledger: a push the page never got, or a page that reloaded,
// never leaves a change built on what the page does not hold.
std::shared_ptr<const ListPart> shared(ListPart p) { return std::make_shared<const ListPart>(std::move(p)); }

TEST(PartLedgerTest, ChangesBuildOnTheLatestPush) {
  PartLedger ledger;
  auto v1 = shared(part(1, {{"a", 1}, {"b", 2}}));
  auto v2 = shared(part(2, {{"a", 1}, {"b", 3}}, v1.get()));
  auto first = ledger.push("desktop", v1, "event 1");
  EXPECT_FALSE(first.transport.dependsOnHeld);
  auto second = ledger.push("desktop", v2, "event 2");
  EXPECT_TRUE(second.transport.dependsOnHeld);
  EXPECT_EQ(second.transport.sent, 1u);
  EXPECT_GT(second.id, first.id);
  auto again = ledger.push("desktop", v2, "event 3");
  EXPECT_EQ(again.transport.text, R"({"part":"desktop","version":2})");
  // Parts are kept apart.
  EXPECT_FALSE(ledger.push("other", v2, "").transport.dependsOnHeld);
}

TEST(PartLedgerTest, AFailedChangeIsSentWholeOnce) {
  PartLedger ledger;
  auto v1 = shared(part(1, {{"a", 1}}));
  auto v2 = shared(part(2, {{"a", 1}, {"b", 2}}, v1.get()));
  ledger.push("desktop", v1, "event 1");
  auto change = ledger.push("desktop", v2, "event 2");
  auto resend = ledger.failed("desktop", change.id, change.transport.dependsOnHeld);
  ASSERT_TRUE(resend);
  EXPECT_EQ(resend->part, v2);
  EXPECT_EQ(resend->context, "event 2");
  auto whole = ledger.push("desktop", resend->part, resend->context, false);
  EXPECT_FALSE(whole.transport.dependsOnHeld);
  EXPECT_EQ(whole.transport.sent, 2u);
  // The whole one failing too: not sent again, and the next push is whole.
  EXPECT_FALSE(ledger.failed("desktop", whole.id, whole.transport.dependsOnHeld));
  EXPECT_FALSE(ledger.push("desktop", v2, "event 3").transport.dependsOnHeld);
}

TEST(PartLedgerTest, AnEarlierFailureLeavesItToTheLatestPush) {
  PartLedger ledger;
  auto v1 = shared(part(1, {{"a", 1}}));
  auto v2 = shared(part(2, {{"a", 1}, {"b", 2}}, v1.get()));
  auto v3 = shared(part(3, {{"a", 1}, {"b", 2}, {"c", 3}}, v2.get()));
  ledger.push("desktop", v1, "event 1");
  auto p2 = ledger.push("desktop", v2, "event 2");
  auto p3 = ledger.push("desktop", v3, "event 3");  // built on p2
  EXPECT_FALSE(ledger.failed("desktop", p2.id, true)) << "p3 will fail as well and decide";
  auto resend = ledger.failed("desktop", p3.id, true);
  ASSERT_TRUE(resend);
  EXPECT_EQ(resend->part, v3);
  EXPECT_FALSE(ledger.failed("elsewhere", p3.id, true));
}

TEST(PartLedgerTest, ANewPageHoldsNothing) {
  PartLedger ledger;
  auto v1 = shared(part(1, {{"a", 1}}));
  auto p1 = ledger.push("desktop", v1, "event 1");
  ledger.forget();
  EXPECT_FALSE(ledger.failed("desktop", p1.id, true)) << "a push to the old page";
  auto p2 = ledger.push("desktop", v1, "event 2");
  EXPECT_FALSE(p2.transport.dependsOnHeld);
  EXPECT_EQ(p2.transport.sent, 1u);
}

}  // namespace
}  // namespace calventa
