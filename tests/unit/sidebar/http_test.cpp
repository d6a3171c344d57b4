#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "local_server.h"
#include "sidebar/http.h"

namespace calventa::sidebar {
namespace {

using namespace std::chrono_literals;
using sidebar_test::Gate;
using sidebar_test::LocalServer;
using sidebar_test::Reply;
using sidebar_test::Request;

TEST(HttpGet, SendsTheFixedHeaders) {
  LocalServer server;
  server.serve("/h", 200, "hello");
  HttpClient client(5s);
  auto body = client.get(server.base() + "/h");
  ASSERT_TRUE(body.ok()) << body.message();
  EXPECT_EQ(*body, "hello");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].headers["user-agent"], "Calventa/1.0 (+https://calventa.app)");
  EXPECT_EQ(reqs[0].headers["accept"],
            "application/json, application/rss+xml, application/xml, text/xml;q=0.9, */*;q=0.8");

  ASSERT_TRUE(client.get(server.base() + "/h", kMaxGeocodingBodyBytes, "application/json").ok());
  EXPECT_EQ(server.requests()[1].headers["accept"], "application/json");
}

TEST(HttpGet, StatusOutside2xxNamesTheStandardReason) {
  LocalServer server;
  // The server's own reason phrase is ignored: HTTP/2 answers carry none.
  server.serve("/404", 404, "nope");
  server.serve("/500", 500, "oops");
  server.serve("/299", 299, "odd but fine");
  server.serve("/599", 599, "unknown");
  HttpClient client(5s);
  struct Case {
    const char* path;
    const char* want;  // empty: success
  } cases[] = {
      {"/404", "unexpected status 404 Not Found"},
      {"/500", "unexpected status 500 Internal Server Error"},
      {"/599", "unexpected status 599"},
      {"/299", ""},
  };
  for (const auto& c : cases) {
    auto r = client.get(server.base() + c.path);
    EXPECT_EQ(r.message(), c.want) << c.path;
  }
  EXPECT_EQ(statusLine(429), "429 Too Many Requests");
}

TEST(HttpGet, BodiesAreCutAtTheCapAfterDecompression) {
  LocalServer server;
  std::string big(kMaxBodyBytes + 12345, 'x');
  server.serve("/big", 200, big);
  server.serve("/exact", 200, std::string(kMaxBodyBytes, 'y'));
  server.serveFixture("/gz-big", "forecast-padded-3mib.json.gz", {{"Content-Encoding", "gzip"}});
  server.serveFixture("/gz", "forecast-shanghai.json.gz", {{"Content-Encoding", "gzip"}});
  HttpClient client(10s);

  auto r = client.get(server.base() + "/big");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->size(), kMaxBodyBytes);

  r = client.get(server.base() + "/exact");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->size(), kMaxBodyBytes);

  r = client.get(server.base() + "/big", kMaxGeocodingBodyBytes);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->size(), kMaxGeocodingBodyBytes);

  if (sidebar_test::underWine()) {
    // Wine's WinHTTP cannot decode: the compressed body is refused, never
    // handed on as text.
    r = client.get(server.base() + "/gz");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.message().find("compressed"), std::string::npos) << r.message();
    GTEST_SKIP() << "decoding compressed bodies cannot be shown under Wine";
  }
  // 3.4 KB on the wire, 3 MiB decoded: the cap counts decoded bytes.
  r = client.get(server.base() + "/gz-big");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->size(), kMaxBodyBytes);

  r = client.get(server.base() + "/gz");
  ASSERT_TRUE(r.ok()) << r.message();
  std::string plain = sidebar_test::readFixture("forecast-shanghai.json");
  plain.resize(plain.find_last_not_of('\n') + 1);
  EXPECT_EQ(*r, plain);
}

TEST(HttpGet, RedirectsOnlyToHttpAndAtMostTen) {
  LocalServer server;
  server.serve("/target", 200, "arrived");
  server.serve("/hop", 302, "", {{"Location", "/target"}});
  server.serve("/to-file", 302, "", {{"Location", "file:///etc/hostname"}});
  server.serve("/to-ftp", 301, "", {{"Location", "ftp://127.0.0.1/x"}});
  for (int i = 0; i < 11; ++i)
    server.serve("/chain" + std::to_string(i), 302, "",
                 {{"Location", "/chain" + std::to_string(i + 1)}});
  server.serve("/chain11", 200, "too far");
  server.serve("/chain10", 200, "ten hops");  // replaces the hop above
  HttpClient client(5s);

  auto r = client.get(server.base() + "/hop");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(*r, "arrived");

  r = client.get(server.base() + "/chain0");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(*r, "ten hops");

  server.serve("/chain10", 302, "", {{"Location", "/chain11"}});
  EXPECT_FALSE(client.get(server.base() + "/chain0").ok()) << "eleven redirects";

  for (const char* p : {"/to-file", "/to-ftp"}) {
    auto bad = client.get(server.base() + p);
    EXPECT_FALSE(bad.ok()) << p;
    EXPECT_NE(bad.message().find(p), std::string::npos) << bad.message();
  }
}

TEST(HttpGet, TransportFailuresAndTimeout) {
  LocalServer server;
  server.route("/slow", [&](const Request& req) {
    sidebar_test::waitForPeerClose(req.fd, sidebar_test::underWine() ? 1s : 20s);
    return Reply{};
  });
  HttpClient client(300ms);
  auto r = client.get(server.base() + "/slow");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("timed out"), std::string::npos) << r.message();

  // A port nobody listens on.
  LocalServer closed;
  std::string base = closed.base();
  closed.shutdown();
  r = client.get(base + "/x");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find(base), std::string::npos) << r.message();
}

TEST(HttpGet, CancelAbortsTheTransferInFlight) {
  LocalServer server;
  std::promise<bool> peerClosed;
  server.route("/hang", [&](const Request& req) {
    peerClosed.set_value(sidebar_test::waitForPeerClose(req.fd, sidebar_test::underWine() ? 1s : 30s));
    return Reply{};
  });
  auto canceller = std::make_shared<Canceller>();
  HttpClient client(60s, canceller);
  auto pending = std::async(std::launch::async, [&] { return client.get(server.base() + "/hang"); });
  ASSERT_TRUE(server.waitForCount("/hang", 1, 10s));
  canceller->cancel();
  // Far below the 60 s time-out: the cancel woke the transfer up.
  ASSERT_EQ(pending.wait_for(20s), std::future_status::ready);
  auto r = pending.get();
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("request cancelled"), std::string::npos) << r.message();
  // Wine keeps a closed request's connection until its own time-out.
  if (!sidebar_test::underWine())
    EXPECT_TRUE(peerClosed.get_future().get()) << "the connection was dropped";

  // Later requests do not even start.
  r = client.get(server.base() + "/hang");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(server.count("/hang"), 1u);
}

TEST(HttpQuery, FormEncodingSortedByKey) {
  EXPECT_EQ(encodeQuery({{"name", "New York"}, {"count", "1"}, {"language", "en"}}),
            "count=1&language=en&name=New+York");
  EXPECT_EQ(encodeQuery({{"q", "a&b=c/d?é~._-"}}), "q=a%26b%3Dc%2Fd%3F%C3%A9~._-");
  EXPECT_EQ(encodeQuery({{"current", "a,b"}}), "current=a%2Cb");
  EXPECT_EQ(encodeQuery({}), "");
  EXPECT_EQ(joinURL("http://h:1/", "/v1/search", "a=1"), "http://h:1/v1/search?a=1");
  EXPECT_EQ(joinURL("http://h:1", "/feed/", ""), "http://h:1/feed/");
}

}  // namespace
}  // namespace calventa::sidebar
