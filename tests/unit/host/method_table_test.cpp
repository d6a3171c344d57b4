// The page's method table: every argument is checked before a handler runs.
#include <gtest/gtest.h>

#include "host/method_table.h"

namespace calventa::host {
namespace {

using nlohmann::ordered_json;

// The method takes one argument of each of five types, so every row can break a single position
// and leave the others valid.
TEST(MethodTable, ChecksEveryArgumentBeforeTheHandler) {
  int calls = 0;
  // Holds the arguments of the latest handler run, for the checks after the loop.
  Args seen;
  MethodTable table({{"M", {ArgType::String, ArgType::Integer, ArgType::Boolean, ArgType::StringList,
                            ArgType::FolderList},
                      [&](const Args& a) -> Result<ordered_json> {
                        ++calls;
                        seen = a;
                        return ordered_json("done");
                      }}});
  // A whole number such as 3.0 passes as an integer, 3.5 does not. Null stands for an empty list,
  // but a missing argument is refused, as the row with four arguments shows. The largest 64-bit
  // integer is about 9.22e18, so 9.3e18 is refused; converting such a double would be undefined
  // behaviour in C++.
  struct Case {
    const char* args;
    const char* error;  // empty: the handler runs
  } cases[] = {
      {R"(["a", 3, true, ["x"], []])", ""},
      {R"(["a", 3.0, false, null, null])", ""},
      {R"(["a", 3.5, true, [], []])", "M: argument 2 must be an integer"},
      {R"([1, 3, true, [], []])", "M: argument 1 must be a string"},
      {R"(["a", 3, "yes", [], []])", "M: argument 3 must be a boolean"},
      {R"(["a", 3, true, ["x", 1], []])", "M: argument 4 must be a list of strings"},
      {R"(["a", 3, true, "x", []])", "M: argument 4 must be a list of strings"},
      {R"(["a", 3, true, [], {}])", "M: argument 5 must be a list of folders"},
      {R"(["a", 3, true, []])", "M: argument 5 must be a list of folders"},
      {R"({})", "M: argument 1 must be a string"},
      // Numbers past the 64-bit range are refused, not converted.
      {R"(["a", 9223372036854775807, true, [], []])", ""},
      {R"(["a", -9223372036854775808, true, [], []])", ""},
      {R"(["a", 9223372036854775808, true, [], []])", "M: argument 2 must be an integer"},
      {R"(["a", 18446744073709551615, true, [], []])", "M: argument 2 must be an integer"},
      {R"(["a", 9.3e18, true, [], []])", "M: argument 2 must be an integer"},
      {R"(["a", -9.3e18, true, [], []])", "M: argument 2 must be an integer"},
      {R"(["a", 1e300, true, [], []])", "M: argument 2 must be an integer"},
      {R"(["a", -9.2e18, true, [], []])", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Reset for each row, so the count tells whether this very call reached the handler.
    calls = 0;
    auto r = table.call("M", ordered_json::parse(c.args));
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(r.ok()) << r.message();
      EXPECT_EQ(*r, "done");
      EXPECT_EQ(calls, 1);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.message(), c.error);
      EXPECT_EQ(calls, 0) << "no handler runs on a bad argument";
    }
  }
  // The last row of the table left -9.2e18 and plain lists in seen. This call fills it again with
  // the converted 3.0 and the two nulls that are checked below.
  ASSERT_TRUE(table.call("M", ordered_json::parse(R"(["a", 3.0, false, null, null])")).ok());
  MethodTable objects({{"O", {ArgType::ObjectList}, [&](const Args&) -> Result<ordered_json> { return ordered_json("done"); }}});
  for (const char* ok : {R"([[{"key": "/a"}, {}]])", "[[]]", "[null]"})
    EXPECT_TRUE(objects.call("O", ordered_json::parse(ok)).ok()) << ok;
  // In turn: a list with a string among its objects, an object in place of the list, and a list
  // inside the list.
  for (const char* bad : {R"([[{"key": "/a"}, "x"]])", "[{}]", "[[[]]]"})
    EXPECT_EQ(objects.call("O", ordered_json::parse(bad)).message(), "O: argument 1 must be a list of objects") << bad;
  // std::get throws if the variant holds another type, so this also shows that 3.0 arrived as an
  // integer.
  EXPECT_EQ(std::get<int64_t>(seen[1]), 3);
  EXPECT_TRUE(std::get<std::vector<std::string>>(seen[3]).empty());
  // Null reaches the handler as an empty array, so a handler needs no case of its own for it.
  EXPECT_EQ(std::get<ordered_json>(seen[4]), ordered_json::array());
  EXPECT_EQ(table.call("N", ordered_json::array()).message(), "unknown method \"N\"");
  EXPECT_EQ(table.names(), std::vector<std::string>{"M"});
}

}  // namespace
}  // namespace calventa::host
