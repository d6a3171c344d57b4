// The page host as a backend drives it: message texts in, reply texts out;
// the bridge filled in; event scripts with parts. No toolkit is linked.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/method_table.h"
#include "host/page_host.h"

namespace calventa::host {
namespace {

using nlohmann::ordered_json;

// Stands in for the application behind the host. Calls go to a real method table, so its argument
// checks take part in the tests, while the window callbacks do nothing because there is no window.
class TableClient final : public platform::ShellClient {
 public:
  explicit TableClient(MethodTable table) : table_(std::move(table)) {}
  void startup(platform::WindowShell&) override {}
  void domReady(platform::WindowShell&) override {}
  bool beforeClose(platform::WindowShell&) override { return false; }
  void shutdown(platform::WindowShell&) override {}
  bool hasMethod(const std::string& method) const override { return table_.has(method); }
  std::vector<std::string> methodNames() const override { return table_.names(); }
  // Nothing is caught here. A handler that throws must still end as a reply text, which the
  // "Throw" row checks.
  Result<ordered_json> callMethod(const std::string& method, const ordered_json& args) override {
    return table_.call(method, args);
  }
  void quitRequested() override {}
  std::string instanceMessage(const std::string&) override { return ""; }
  // Knows a single icon, whose hash is 64 times the letter a. Null means unknown, which the host
  // turns into a 404.
  std::shared_ptr<const std::string> iconPNG(const std::string& hash) override {
    if (hash != std::string(64, 'a')) return nullptr;
    return std::make_shared<const std::string>("png");
  }

 private:
  MethodTable table_;
};

MethodTable sampleTable() {
  using T = ArgType;
  // Each method brings about one outcome. Twice halves with integer division before doubling, so
  // 21.0 gives 20 and proves the argument came as an integer; a double would give 21. Raw returns
  // a lone byte 0xe9, which is not valid UTF-8, followed by a proper euro sign.
  return MethodTable({
      {"Echo", {T::String}, [](const Args& a) -> Result<ordered_json> { return ordered_json(std::get<std::string>(a[0])); }},
      {"Twice", {T::Integer}, [](const Args& a) -> Result<ordered_json> { return ordered_json(2 * (std::get<int64_t>(a[0]) / 2)); }},
      {"Fail", {}, [](const Args&) -> Result<ordered_json> { return Error("disk full"); }},
      {"Throw", {}, [](const Args&) -> Result<ordered_json> { throw std::runtime_error("broken"); }},
      {"Raw", {}, [](const Args&) -> Result<ordered_json> { return ordered_json(std::string("caf\xe9 \xe2\x82\xac")); }},
  });
}

// Reads the bridge from the source tree, so the test fails if the real file loses a placeholder. A
// file that cannot be opened gives an empty text, which the caller's first check catches.
std::string bridgeFile() {
  std::ifstream in(std::string(CALVENTA_SOURCE_DIR) + "/src/host/bridge.js");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PageHost, RepliesToEveryMessageWithAnOkOrAnError) {
  TableClient client(sampleTable());
  PageHost host(client, HostOptions{});
  // A call without "args" counts as one with no arguments and fails at argument 1, while "args"
  // that is not a list makes the whole call malformed. __frame is not in the sample table, so its
  // answer comes from the host itself. The replies carry no id.
  struct Case {
    const char* message;
    const char* reply;
  } cases[] = {
      {R"({"id":1,"method":"Echo","args":["hi"]})", R"({"ok":true,"result":"hi"})"},
      {R"({"id":2,"method":"Twice","args":[21.0]})", R"({"ok":true,"result":20})"},
      // Not a call of the bridge at all.
      {"not json", R"({"ok":false,"error":"bridge: malformed call"})"},
      {"", R"({"ok":false,"error":"bridge: malformed call"})"},
      {R"(["Echo"])", R"({"ok":false,"error":"bridge: malformed call"})"},
      {R"({"id":3})", R"({"ok":false,"error":"bridge: malformed call"})"},
      {R"({"id":3,"method":7,"args":[]})", R"({"ok":false,"error":"bridge: malformed call"})"},
      {R"({"id":3,"method":"Echo","args":{"0":"hi"}})", R"({"ok":false,"error":"bridge: malformed call"})"},
      {R"({"id":3,"method":"Echo","args":["hi"])", R"({"ok":false,"error":"bridge: malformed call"})"},
      // Methods the table does not hold, and the host's own when not switched on.
      {R"({"id":4,"method":"Nope","args":[]})", R"({"ok":false,"error":"unknown method \"Nope\""})"},
      {R"({"id":4,"method":"__part","args":["a","1","{}"]})", R"({"ok":false,"error":"unknown method \"__part\""})"},
      {R"({"id":4,"method":"toString","args":[]})", R"({"ok":false,"error":"unknown method \"toString\""})"},
      // Wrong arguments never reach the method.
      {R"({"id":5,"method":"Echo","args":[5]})", R"({"ok":false,"error":"Echo: argument 1 must be a string"})"},
      {R"({"id":5,"method":"Echo"})", R"({"ok":false,"error":"Echo: argument 1 must be a string"})"},
      {R"({"id":5,"method":"Twice","args":[1.5]})", R"({"ok":false,"error":"Twice: argument 1 must be an integer"})"},
      {R"({"id":5,"method":"Twice","args":[1e19]})", R"({"ok":false,"error":"Twice: argument 1 must be an integer"})"},
      {R"({"id":5,"method":"Twice","args":[18446744073709551615]})", R"({"ok":false,"error":"Twice: argument 1 must be an integer"})"},
      {R"({"id":5,"method":"Twice","args":["2"]})", R"({"ok":false,"error":"Twice: argument 1 must be an integer"})"},
      // A method that fails, and one that throws, answer with why.
      {R"({"id":6,"method":"Fail","args":[]})", R"({"ok":false,"error":"disk full"})"},
      {R"({"id":7,"method":"Throw","args":[]})", R"({"ok":false,"error":"Throw failed: broken"})"},
      // Replies are ASCII; text that is not UTF-8 is replaced, not refused.
      {R"({"id":8,"method":"Raw","args":[]})", R"({"ok":true,"result":"caf\ufffd \u20ac"})"},
      {R"({"id":0,"method":"__frame","args":["panel"]})", R"({"ok":true,"result":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // One host serves all the rows, so a malformed or throwing call must not spoil the ones after
    // it.
    EXPECT_EQ(host.replyTo(c.message), c.reply);
  }
}

TEST(PageHost, AnswersCallsThatArriveWhileEnding) {
  TableClient client(sampleTable());
  PageHost host(client, HostOptions{});
  host.shutdown();
  // The call is valid and would succeed on a running host. It must still get a reply, or the page
  // would wait for one without end.
  EXPECT_EQ(host.replyTo(R"({"id":1,"method":"Echo","args":["hi"]})"),
            R"({"ok":false,"error":"bridge: the application is ending"})");
  host.shutdown();  // again: harmless
}

TEST(PageHost, FillsInTheBridgeFromItsFile) {
  TableClient client(sampleTable());
  std::string file = bridgeFile();
  // Makes sure the real bridge was read, since the searches for leftover placeholders below would
  // also succeed on an empty text.
  ASSERT_NE(file.find("calventaHost"), std::string::npos);

  // The options are given by position: the platform name, the script expression for the port, and
  // the switch for reporting parts come first.
  PageHost host(client, HostOptions{"windows", "window.__testPort", true, 1});
  std::string bridge = host.bridgeScript(file);
  EXPECT_NE(bridge.find("const port = window.__testPort;"), std::string::npos);
  // The names come out sorted, not in the order of the sample table, so the script is the same
  // however the table is written.
  EXPECT_NE(bridge.find(R"(new Set(["Echo","Fail","Raw","Throw","Twice"]))"), std::string::npos);
  EXPECT_NE(bridge.find("if (true)"), std::string::npos);
  EXPECT_NE(bridge.find(R"(platform: "windows")"), std::string::npos);
  for (const char* placeholder : {"__PORT__", "__METHODS__", "__REPORT_PARTS__", "__PLATFORM__"})
    EXPECT_EQ(bridge.find(placeholder), std::string::npos) << placeholder;

  // With default options the reporting of parts is off, so the same condition in the script reads
  // false.
  PageHost quiet(client, HostOptions{});
  EXPECT_NE(quiet.bridgeScript(file).find("if (false)"), std::string::npos);
  EXPECT_EQ(quiet.bridgeScript("window.x = 1;"), "") << "a file without the placeholders is not the bridge";
}

TEST(PageHost, EventScriptsCarryAsciiJson) {
  TableClient client(sampleTable());
  PageHost host(client, HostOptions{});
  ordered_json arg{{"name", std::string("a\xff</script>\xe2\x80\xa8")}};
  EventScript e = host.eventScript("calventa:state", arg);
  EXPECT_EQ(e.text, R"(window.__calventaHostEmit("calventa:state", {"name":"a\ufffd</script>\u2028"});)");
  EXPECT_EQ(e.bytes, e.text.size());
  // An empty part key marks an event that carries its whole content itself, so after a failure
  // there is no fuller form to send.
  EXPECT_TRUE(e.partKey.empty());
  EXPECT_FALSE(host.failed(e, "page gone")) << "an event without a part is not sent again";
}

// Builds one version of a list whose elements are JSON texts of their own. For the id "a" the
// element is {"id":"a"}, keyed by that id, so the host can tell which elements two versions share.
std::shared_ptr<const ListPart> partOf(uint64_t version, std::vector<std::string> ids) {
  auto part = std::make_shared<ListPart>();
  part->version = version;
  part->listField = "items";
  part->keyField = "id";
  // The head is the object around the list, with null in the place of the elements.
  part->head = R"({"items":null})";
  for (const auto& id : ids)
    part->elements.push_back(keyedElement(std::make_shared<const std::string>(R"({"id":")" + id + R"("})"), "id"));
  return part;
}

TEST(PageHost, SendsAPartAsAChangeUntilThePageCannotRebuildIt) {
  TableClient client(sampleTable());
  PageHost host(client, HostOptions{});
  ordered_json arg{{"viewMode", "orb"}, {"desktop", nullptr}};

  EventScript first = host.eventScriptWithPart("calventa:state", arg, "desktop", partOf(1, {"a", "b"}));
  // The page holds nothing yet, so both elements travel in full.
  EXPECT_EQ(first.transport.sent, 2u);
  // The desktop field stays null in the event's own data, and the part follows as a further
  // argument of the call.
  EXPECT_EQ(first.text.rfind(R"(window.__calventaHostEmit("calventa:state", {"viewMode":"orb","desktop":null}, )", 0), 0u);
  EXPECT_EQ(first.text.substr(first.text.size() - 2), ");");
  // Tells the host that the page has taken version 1. The next event is built on that.
  host.delivered(first, 1);

  EventScript second = host.eventScriptWithPart("calventa:state", arg, "desktop", partOf(2, {"a", "b", "c"}));
  EXPECT_TRUE(second.transport.dependsOnHeld);
  // Version 2 has three elements: c is new and is sent, while a and b are only referred to because
  // the page has them from version 1.
  EXPECT_EQ(second.transport.sent, 1u);
  EXPECT_EQ(second.transport.referenced, 2u);

  // The page could not rebuild the change: the same event goes again whole.
  auto resend = host.failed(second, "part desktop changed from a version the page does not hold");
  ASSERT_TRUE(resend);
  EXPECT_FALSE(resend->transport.dependsOnHeld);
  // All three elements are now sent, with no reference left, so the page needs nothing from before
  // to rebuild the list.
  EXPECT_EQ(resend->transport.sent, 3u);
  EXPECT_EQ(resend->text.rfind(R"(window.__calventaHostEmit("calventa:state", {"viewMode":"orb","desktop":null}, )", 0), 0u);
  EXPECT_FALSE(host.failed(*resend, "still failing")) << "a whole part is not sent again";

  // A new page holds nothing.
  host.pageLoading();
  // This is version 2 again, the one sent just before. It still goes whole, because the load has
  // cleared what the host believed the page to hold.
  EventScript reloaded = host.eventScriptWithPart("calventa:state", arg, "desktop", partOf(2, {"a", "b", "c"}));
  EXPECT_FALSE(reloaded.transport.dependsOnHeld);
  EXPECT_EQ(reloaded.transport.sent, 3u);

  // A null part leaves a plain event with two arguments, even though an earlier event carried a
  // part for the same field.
  EventScript none = host.eventScriptWithPart("calventa:state", arg, "desktop", nullptr);
  EXPECT_EQ(none.text, R"(window.__calventaHostEmit("calventa:state", {"viewMode":"orb","desktop":null});)");
}

TEST(PageHost, RoutesIconsThroughTheClient) {
  TableClient client(sampleTable());
  PageHost host(client, HostOptions{});
  // The host takes the hash out of the path and asks the client for it; the bytes come back in the
  // body.
  PageResponse icon = host.route("/icons/" + std::string(64, 'a') + ".png");
  EXPECT_EQ(icon.status, 200);
  ASSERT_TRUE(icon.body);
  EXPECT_EQ(*icon.body, "png");
  EXPECT_EQ(host.route("/icons/" + std::string(64, 'b') + ".png").status, 404);
  EXPECT_EQ(host.route("/../secret").status, 404);
  // The root path stands for the index page. The response names the bundled file to be served.
  EXPECT_EQ(host.route("/").resourcePath, "/index.html");
}

}  // namespace
}  // namespace calventa::host
