/*
 * Runs the sidebar Service against a loopback server that plays geocoder, forecast and news feeds,
 * with a cache file in a temporary folder. A test adjusts config and routes, calls start(), waits
 * for the background refresh with waitIdle() and then compares the announced snapshots, the
 * current snapshot, the cache file and the requests the server counted. Gates hold a forecast open
 * where a test has to act in the middle of a refresh. Since a refresh asks for the weather before
 * the news, a held forecast also holds back the feeds.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "comma_locale.h"
#include "fakes/temp_folder.h"
#include "local_server.h"
#include "sidebar/service.h"

namespace calventa::sidebar {
namespace {

using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;
using sidebar_test::Gate;
using sidebar_test::LocalServer;
using sidebar_test::Reply;
using sidebar_test::Request;
namespace fs = std::filesystem;

// Every snapshot the service announced, in order.
class Recorder {
 public:
  // The callback keeps a pointer to this recorder, so the recorder must outlive the service. It
  // locks because announcements can arrive from the refresh task while the test is reading.
  Service::OnChange fn() {
    return [this](const Snapshot& s) {
      std::lock_guard lock(mu_);
      calls_.push_back(s);
    };
  }
  // Returns a copy, so that a test can walk through it while further snapshots arrive.
  std::vector<Snapshot> calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }
  size_t size() {
    std::lock_guard lock(mu_);
    return calls_.size();
  }

 private:
  std::mutex mu_;
  std::vector<Snapshot> calls_;
};

// Binary mode keeps line ends as they are, which the byte-for-byte comparison with the JSON dump
// needs on Windows. A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces whatever the file held before.
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class SidebarService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string made = calventa::testing::makeTempFolder("calventa-sidebar");
    // A failed assertion in SetUp keeps the test body from running, so no test works with an empty
    // folder name.
    ASSERT_FALSE(made.empty());
    dir = made;
    // The file does not exist yet, so a test starts without a cache unless it writes one.
    config.cachePath = (dir / "sidebar_cache.json").string();
    config.locale = " zh-CN ";
    config.httpTimeout = 10s;
    config.refreshInterval = 1h;  // ticks only where a test asks for them
    config.geocodingBase = server.base();
    config.forecastBase = server.base();
    config.bbcBase = server.base();
    config.techcrunchBase = server.base();
    // The geocoder answers by the name asked for.
    server.route("/v1/search", [](const Request& r) {
      // Looks for the name in the raw query; a lookup for anything but Enschede gets the Shanghai
      // answer.
      Reply reply;
      reply.body = sidebar_test::readFixture(r.query.find("Enschede") != std::string::npos
                                                 ? "open-meteo-geocoding-enschede.json"
                                                 : "geocoding-shanghai.json");
      return reply;
    });
    server.serveFixture("/v1/forecast", "forecast-shanghai.json");
    serveFeeds();
  }
  // The order matters. Ending the service first closes its connections, which lets gated handlers
  // return; shutdown() joins those handlers and would wait for them otherwise. The folder goes
  // last, when no refresh can write the cache any more. The error code keeps a failed cleanup from
  // throwing.
  void TearDown() override {
    service.reset();
    server.shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Separate from SetUp because a test calls it again to bring the feeds back after
  // failEverything().
  void serveFeeds() {
    server.serveFixture("/news/rss.xml", "bbc-top-rss.xml");
    server.serveFixture("/news/technology/rss.xml", "bbc-technology-rss.xml");
    server.serveFixture("/feed/", "techcrunch-feed.xml");
    server.serveFixture("/category/artificial-intelligence/feed/", "techcrunch-ai-feed.xml");
  }
  // Replaces the forecast and feed routes. The geocoder keeps working, so a weather failure comes
  // from the forecast.
  void failEverything() {
    server.serve("/v1/forecast", 500, "down");
    for (const char* p : {"/news/rss.xml", "/news/technology/rss.xml", "/feed/",
                          "/category/artificial-intelligence/feed/"})
      server.serve(p, 404, "gone");
  }
  // Gates live as long as the fixture: a handler may still be leaving
  // waitFor() after the test body opened its gate and returned.
  Gate& newGate() { return gates.emplace_back(); }
  // A deque does not move its elements when it grows at the end, so the references given out stay
  // valid, and a Gate could not be moved anyway because of its mutex. Declared before the server,
  // the gates are destroyed after it.
  std::deque<Gate> gates;
  // A forecast that waits for the gate (or for the client to hang up).
  void gateForecast(Gate& gate) {
    server.route("/v1/forecast", [&gate](const Request& r) {
      // Alternates between 20 ms at the gate and a 1 ms look at the connection. Without that look,
      // a gate that is never opened would keep the handler alive and block the server's shutdown.
      while (!gate.waitFor(20ms))
        if (sidebar_test::waitForPeerClose(r.fd, 1ms)) return Reply{};
      Reply reply;
      reply.body = sidebar_test::readFixture("forecast-shanghai.json");
      return reply;
    });
  }
  // The service is built here and not in SetUp, so changes to config must come before this call.
  // Returns the snapshot shown before the first refresh has finished.
  Snapshot start(Settings settings = {}) {
    service = std::make_unique<Service>(config);
    return service->Start(settings, recorder.fn());
  }
  // Waits until no refresh runs (the flag is set synchronously by RefreshNow).
  bool waitIdle(std::chrono::milliseconds limit = 20s) {
    // A steady clock keeps the limit right when the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (service->Refreshing()) {
      // Returning false lets the calling test report a refresh that hangs instead of hanging with
      // it.
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  Snapshot cached() {
    // Reads the file directly and not through the service, so the comparison also covers what was
    // really written. EXPECT is used because ASSERT works only in functions that return void.
    auto s = SnapshotFromJson(ojson::parse(readFile(config.cachePath)));
    EXPECT_TRUE(s.ok()) << s.message();
    return s.ok() ? *s : Snapshot{};
  }

  fs::path dir;
  LocalServer server;
  ServiceConfig config;
  Recorder recorder;
  std::unique_ptr<Service> service;
};

TEST_F(SidebarService, FirstStartWithoutCache) {
  Snapshot initial = start();
  // Fields without a value are left out, while the flags are written even when false. The exact
  // comparison also fixes the order of the keys.
  EXPECT_EQ(ojson(initial).dump(),
            R"({"weather":{"ready":false,"loading":false,"locationLabel":"Shanghai","isDay":false},)"
            R"("news":{"ready":false,"loading":false}})");
  ASSERT_TRUE(waitIdle());

  auto calls = recorder.calls();
  // One refresh makes two announcements: loading, then the result.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].Weather.Loading);
  EXPECT_TRUE(calls[0].News.Loading);
  EXPECT_EQ(calls[0].Weather.LocationLabel, "Shanghai");
  const Snapshot& done = calls[1];
  EXPECT_FALSE(done.Weather.Loading);
  EXPECT_TRUE(done.Weather.Ready);
  EXPECT_EQ(done.Weather.LocationLabel, "Shanghai, China");
  EXPECT_EQ(done.Weather.TemperatureC, 22.4);
  EXPECT_TRUE(done.News.Ready);
  EXPECT_EQ(done.News.Categories.size(), 3u);
  EXPECT_EQ(ojson(service->Snapshot()), ojson(done));

  // The cache holds the announced snapshot, indented by two spaces.
  std::string text = readFile(config.cachePath);
  // Byte equality, so the indentation and the lack of a final newline count too.
  EXPECT_EQ(text, ojson(done).dump(2));
  EXPECT_EQ(text.substr(0, 17), "{\n  \"weather\": {\n");
  // Settings are stored normalised.
  EXPECT_EQ(service->CurrentSettings().NewsCategories,
            (std::vector<std::string>{"top", "technology", "ai"}));
}

TEST_F(SidebarService, CacheShownAtStartWithLoadingCleared) {
  // Both loading flags are saved as true, as if a run had ended in the middle of a refresh. They
  // must be cleared on reading, since no refresh of that earlier run exists any more.
  Snapshot old;
  old.Weather.Ready = true;
  old.Weather.Loading = true;
  old.Weather.TemperatureC = 9.5;
  old.Weather.LocationLabel = "Old Town";
  old.News.Loading = true;
  // The fields are ID, title, summary, source, link and time.
  old.News.Categories["top"] = {{"id", "Cached story", "", "BBC News", "https://x/1", 5}};
  writeFile(config.cachePath, ojson(old).dump(2));
  server.serve("/v1/forecast", 500, "down");  // keep the weather as cached

  Snapshot initial = start();
  EXPECT_FALSE(initial.Weather.Loading);
  EXPECT_FALSE(initial.News.Loading);
  EXPECT_EQ(initial.Weather.TemperatureC, 9.5);
  EXPECT_EQ(initial.Weather.LocationLabel, "Old Town");
  // The cached story is there at once, before any feed has been read.
  EXPECT_EQ(initial.News.Categories["top"][0].Title, "Cached story");
  ASSERT_TRUE(waitIdle());
  Snapshot now = service->Snapshot();
  EXPECT_EQ(now.Weather.TemperatureC, 9.5);
  EXPECT_EQ(now.Weather.LocationLabel, "Old Town") << "a ready record keeps its label";
  EXPECT_EQ(now.Weather.Error, "unexpected status 500 Internal Server Error");
}

TEST_F(SidebarService, UnreadableCacheGivesEmptySnapshot) {
  // One wrong part discards the whole cache: the rows are an empty file, text that is no JSON,
  // JSON that is no object, and two records with a value of the wrong type.
  for (const char* text : {"", "not json", "[1,2]", R"({"weather":{"ready":"yes"}})",
                           R"({"news":{"categories":{"top":7}}})"}) {
    writeFile(config.cachePath, text);
    Service s(config);
    EXPECT_EQ(ojson(s.loadCache()), ojson(Snapshot{})) << text;
  }
  fs::remove(config.cachePath);
  Service missing(config);
  EXPECT_EQ(ojson(missing.loadCache()), ojson(Snapshot{}));

  // Odd files under the cache's name neither hang nor exhaust the start.
#ifndef _WIN32  // FIFOs and devices under a file's name
  fs::remove(config.cachePath);
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would hang
  // here.
  ASSERT_EQ(::mkfifo(config.cachePath.c_str(), 0644), 0);
  EXPECT_EQ(ojson(Service(config).loadCache()), ojson(Snapshot{})) << "fifo";
  fs::remove(config.cachePath);
  // /dev/zero never reaches an end, so reading until the end of the file would not finish.
  fs::create_symlink("/dev/zero", config.cachePath);
  EXPECT_EQ(ojson(Service(config).loadCache()), ojson(Snapshot{})) << "/dev/zero";
#endif
  // This removes the link itself and not the device it points to.
  fs::remove(config.cachePath);
  // 17 << 20 is 17825792 bytes, above the limit of 16777216, although the JSON itself is well
  // formed.
  writeFile(config.cachePath, "{\"weather\": {\"locationLabel\": \"" + std::string(17 << 20, 'x') + "\"}}");
  EXPECT_EQ(ojson(Service(config).loadCache()), ojson(Snapshot{})) << "over 16 MiB";

  writeFile(config.cachePath, "{ corrupt");
  // A corrupt cache does not stop the start; the label then comes from the settings.
  Snapshot initial = start();
  EXPECT_FALSE(initial.Weather.Ready);
  EXPECT_EQ(initial.Weather.LocationLabel, "Shanghai");
}

// Feeds whose titles are near a megabyte of text and control characters: the
// snapshot stays small and the cache written is one the next start reads.
TEST_F(SidebarService, HostileFeedTitlesKeepTheCacheSmallAndReadable) {
  // Each round adds seven bytes, three controls and "news", so the cleaned title begins
  // "newsnews". Used for channel and item, it makes a body of about 1.8 million bytes.
  std::string title;
  while (title.size() < 900 * 1000) title += "\x01\x02\x03news";  // twice in a body under 2 MiB
  for (const char* p : {"/news/rss.xml", "/news/technology/rss.xml", "/feed/",
                        "/category/artificial-intelligence/feed/"})
    server.serve(p, 200, "<rss><channel><title>" + title + "</title><item><title>" + title +
                             "</title><link>https://example.org" + p + "</link></item></channel></rss>");
  start();
  ASSERT_TRUE(waitIdle());
  Snapshot now = service->Snapshot();
  ASSERT_TRUE(now.News.Ready);
  EXPECT_LT(ojson(now).dump().size(), size_t{64} << 10);
  EXPECT_LT(fs::file_size(config.cachePath), size_t{64} << 10);
  // A new Service reads the file, so nothing held in memory by the first one can hide a bad cache.
  Snapshot reread = Service(config).loadCache();
  ASSERT_EQ(reread.News.Categories["top"].size(), 1u) << "the cache was refused on reading";
  EXPECT_EQ(reread.News.Categories["top"][0].Title.substr(0, 8), "newsnews");
}

TEST_F(SidebarService, CacheTheReaderWouldRefuseIsNotWritten) {
  Snapshot small;
  small.Weather.LocationLabel = "Small";
  Service s(config);
  ASSERT_TRUE(s.persistCache(small).ok());
  Snapshot big;
  big.Weather.LocationLabel = std::string(17 << 20, 'x');
  // The size has to be checked before the old file is replaced, or a cache that the next start
  // refuses would take the place of a good one.
  Status st = s.persistCache(big);
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.message().find("16 MiB"), std::string::npos) << st.message();
  EXPECT_EQ(s.loadCache().Weather.LocationLabel, "Small") << "the readable cache stays";
}

TEST_F(SidebarService, FailureAfterSuccessKeepsDataAndSetsError) {
  start();
  ASSERT_TRUE(waitIdle());
  Snapshot good = service->Snapshot();
  ASSERT_TRUE(good.Weather.Ready);

  // From here on both halves fail. Each must keep its old data and time and change only its error.
  failEverything();
  service->RefreshNow();
  ASSERT_TRUE(waitIdle());
  Snapshot now = service->Snapshot();
  EXPECT_TRUE(now.Weather.Ready);
  EXPECT_FALSE(now.Weather.Loading);
  EXPECT_EQ(now.Weather.TemperatureC, good.Weather.TemperatureC);
  // The time still tells when the data was fetched, not when the last attempt was made.
  EXPECT_EQ(now.Weather.UpdatedUnix, good.Weather.UpdatedUnix);
  EXPECT_EQ(now.Weather.LocationLabel, "Shanghai, China");
  EXPECT_EQ(now.Weather.Error, "unexpected status 500 Internal Server Error");
  EXPECT_TRUE(now.News.Ready);
  EXPECT_FALSE(now.News.Loading);
  EXPECT_EQ(ojson(now.News.Categories), ojson(good.News.Categories));
  // Every feed failed: the causes are shown, not only that they failed.
  EXPECT_EQ(now.News.Error.rfind("top feed unavailable (BBC News: unexpected status ", 0), 0u)
      << now.News.Error;
  EXPECT_NE(now.News.Error.find("; ai feed unavailable (TechCrunch AI: unexpected status "),
            std::string::npos)
      << now.News.Error;
  EXPECT_EQ(ojson(cached()), ojson(now));

  // The next success clears the errors again.
  server.serveFixture("/v1/forecast", "forecast-shanghai.json");
  serveFeeds();
  service->RefreshNow();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(service->Snapshot().Weather.Error, "");
  EXPECT_EQ(service->Snapshot().News.Error, "");
}

TEST_F(SidebarService, FirstFailureGivesLabelFromSettings) {
  failEverything();
  Settings s;
  // With coordinates already given, the label is built from the name and the country, and the
  // empty parts are skipped without a stray comma.
  s.WeatherLocation = {"Paris", "Paris", "", "France", "", 48.85, 2.35};
  start(s);
  ASSERT_TRUE(waitIdle());
  Snapshot now = service->Snapshot();
  EXPECT_FALSE(now.Weather.Ready);
  EXPECT_FALSE(now.Weather.Loading);
  EXPECT_EQ(now.Weather.LocationLabel, "Paris, France");
  EXPECT_EQ(now.Weather.Error, "unexpected status 500 Internal Server Error");
  EXPECT_FALSE(now.News.Ready);
  EXPECT_FALSE(now.News.Loading);
  EXPECT_NE(now.News.Error, "");
  EXPECT_EQ(server.count("/v1/search"), 0u) << "known coordinates need no lookup";
}

TEST_F(SidebarService, RefreshNowTwiceMakesOneRefresh) {
  start();
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(server.count("/v1/forecast"), 1u);

  service->RefreshNow();
  // RefreshNow marks the refresh as running before it returns, so this second call finds it
  // running and is dropped.
  service->RefreshNow();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(server.count("/v1/forecast"), 2u);

  // A request while a refresh is visibly running is dropped too.
  Gate& gate = newGate();
  gateForecast(gate);
  service->RefreshNow();
  // Once the third request has reached the server, the refresh is certainly in progress and cannot
  // end before the gate opens.
  ASSERT_TRUE(server.waitForCount("/v1/forecast", 3, 10s));
  service->RefreshNow();
  gate.open();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(server.count("/v1/forecast"), 3u);
  // Three refreshes with two announcements each; the dropped calls announce nothing.
  EXPECT_EQ(recorder.size(), 6u) << "loading and result, three times";
}

TEST_F(SidebarService, ResultIsCachedBeforeItIsAnnouncedAndTheRefreshEndsAfter) {
  std::atomic<int> settled{0};
  std::atomic<int> cacheMismatches{0};
  service = std::make_unique<Service>(config);
  service->Start({}, [&](const Snapshot& s) {
    // The loading announcement comes before there is a result to cache.
    if (s.Weather.Loading) return;
    ++settled;
    // The file must already match inside the callback, so the service has to write before it
    // announces.
    if (readFile(config.cachePath) != ojson(s).dump(2)) ++cacheMismatches;
    // Still the same refresh: a request now is dropped, not a second writer.
    service->RefreshNow();
  });
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(settled.load(), 1);
  EXPECT_EQ(cacheMismatches.load(), 0);
  // Were the request from inside the callback accepted, each result would start another refresh
  // and this count would grow.
  EXPECT_EQ(server.count("/v1/forecast"), 1u);
}

// Changes made during a refresh are remembered and lead to one further run with the latest
// settings. The refresh counts as running until that run is over, which is why a single waitIdle()
// covers both.
TEST_F(SidebarService, SettingsChangedDuringRefreshRunItOnceMore) {
  Gate& gate = newGate();
  gateForecast(gate);
  start();
  ASSERT_TRUE(server.waitForCount("/v1/forecast", 1, 10s));

  Settings enschede;
  enschede.WeatherLocation.Query = "Enschede";
  service->UpdateSettings(enschede);
  // The label switches at once.
  EXPECT_EQ(recorder.calls().back().Weather.LocationLabel, "Enschede");
  EXPECT_EQ(service->Snapshot().Weather.LocationLabel, "Enschede");
  enschede.NewsCategories = {"ai"};
  service->UpdateSettings(enschede);
  service->RefreshNow();
  gate.open();
  ASSERT_TRUE(waitIdle());

  // One extra run, for the new place, however many changes came.
  EXPECT_EQ(server.count("/v1/forecast"), 2u);
  auto reqs = server.requests();
  std::vector<std::string> lookups;
  for (const auto& r : reqs)
    if (r.path == "/v1/search") lookups.push_back(r.query);
  // One lookup per run: the first for the old place, the second for the new one.
  ASSERT_EQ(lookups.size(), 2u);
  EXPECT_NE(lookups[0].find("name=Shanghai"), std::string::npos);
  EXPECT_NE(lookups[1].find("name=Enschede"), std::string::npos);
  Snapshot now = service->Snapshot();
  // The typed name has been replaced by the full label from the geocoder's answer.
  EXPECT_EQ(now.Weather.LocationLabel, "Enschede, Overijssel, The Netherlands");
  EXPECT_EQ(now.News.Categories.size(), 1u);
  // The extra run also took up the later change to the categories, not just the new place.
  EXPECT_EQ(now.News.Categories.count("ai"), 1u);
  EXPECT_EQ(ojson(cached()), ojson(now));

  // Unchanged settings during a refresh cost no extra run.
  Gate& second = newGate();
  gateForecast(second);
  service->RefreshNow();
  ASSERT_TRUE(server.waitForCount("/v1/forecast", 3, 10s));
  // These are the settings already in force, so the refresh in progress is still good.
  service->UpdateSettings(enschede);
  second.open();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(server.count("/v1/forecast"), 3u);
}

TEST_F(SidebarService, UpdateSettingsOutsideARefresh) {
  start();
  ASSERT_TRUE(waitIdle());
  size_t before = recorder.size();
  // Passing back the stored settings shows that a comparison with the normalised form finds no
  // change.
  service->UpdateSettings(service->CurrentSettings());
  EXPECT_EQ(recorder.size(), before + 1) << "the label is announced even when nothing changed";
  EXPECT_FALSE(service->Refreshing());
  EXPECT_EQ(server.count("/v1/forecast"), 1u);

  Settings enschede;
  enschede.WeatherLocation.Name = "Enschede";
  // A changed place starts a refresh by itself, without a call to RefreshNow.
  service->UpdateSettings(enschede);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(server.count("/v1/forecast"), 2u);
  EXPECT_EQ(service->Snapshot().Weather.LocationLabel, "Enschede, Overijssel, The Netherlands");
}

TEST_F(SidebarService, StopAbortsTheTransferAndJoins) {
  // Must be set before start(). With such a long time-out, a quick return can only come from the
  // abort.
  config.httpTimeout = 60s;
  Gate& never = newGate();
  gateForecast(never);
  start();
  ASSERT_TRUE(server.waitForCount("/v1/forecast", 1, 10s));

  // Stop runs on a second thread so that the test can put a limit on how long it takes.
  auto stopping = std::async(std::launch::async, [&] { service->Stop(); });
  // Well below the 60 s time-out: Stop cut the transfer off.
  ASSERT_EQ(stopping.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(service->Stopped());
  EXPECT_FALSE(service->Refreshing());
  size_t calls = recorder.size();
  EXPECT_EQ(calls, 1u) << "only the loading announcement; the cut-off result is not announced";
  // The loading flag is cleared although no further snapshot is announced.
  EXPECT_FALSE(service->Snapshot().Weather.Loading);
  EXPECT_FALSE(fs::exists(config.cachePath)) << "nothing of the aborted refresh is cached";

  // After Stop a refresh request has no effect, so the counts below must not move.
  service->RefreshNow();
  service->Stop();  // again: harmless
  EXPECT_FALSE(service->Refreshing());
  EXPECT_EQ(server.count("/v1/forecast"), 1u);
  // The news comes after the weather, so stopping during the forecast means that no feed is asked
  // for.
  EXPECT_EQ(server.count("/news/rss.xml"), 0u);
  never.open();
}

TEST_F(SidebarService, DestructionWaitsForTheRefreshTask) {
  config.httpTimeout = 60s;
  Gate& never = newGate();
  gateForecast(never);
  start();
  ASSERT_TRUE(server.waitForCount("/v1/forecast", 1, 10s));
  // The destructor has to abort and join just as Stop does, here without a call to Stop before it.
  auto destroying = std::async(std::launch::async, [&] { service.reset(); });
  ASSERT_EQ(destroying.wait_for(20s), std::future_status::ready);
  size_t calls = recorder.size();
  // Gives a task that was wrongly left running time to call back.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.size(), calls) << "no task called back after destruction";
  never.open();
}

TEST_F(SidebarService, PeriodicLoopRefreshesUntilStopped) {
  config.refreshInterval = 50ms;
  start();
  // The first refresh comes from the start and the next two from the loop.
  ASSERT_TRUE(server.waitForCount("/v1/forecast", 3, 20s));
  service->Stop();
  size_t after = server.count("/v1/forecast");
  // Four intervals of 50 ms, in which a loop still running would send further requests.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(server.count("/v1/forecast"), after);
}

TEST_F(SidebarService, EmptyCachePathReadsAndWritesNothing) {
  // A path of blanks counts as no path. Writing then reports success without creating a file.
  config.cachePath = "  ";
  start();
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(service->Snapshot().Weather.Ready);
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_TRUE(service->persistCache(service->Snapshot()).ok());
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SidebarService, CacheWritesAreAtomicAndPrivateToEachWriter) {
  // Neither folder exists yet, so writing the cache has to create both.
  config.cachePath = (dir / "a" / "b" / "sidebar_cache.json").string();
  Service s(config);
#ifndef _WIN32
  ::umask(022);
#endif

  // Concurrent writers: each goes through its own temporary file, so every
  // write succeeds and the file always holds one whole snapshot.
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    writers.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        Snapshot snap;
        // The values run from 0.5 to 514.5 and each has the fraction .5, which a double holds
        // exactly. Whichever writer comes last, the value read back must show that fraction.
        snap.Weather.TemperatureC = t * 100 + i + 0.5;
        snap.News.Categories["top"] = {{"id", std::string(2000, 'x'), "", "s", "u", 1}};
        if (!s.persistCache(snap).ok()) ++failures;
      }
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(failures.load(), 0);
  Snapshot last = s.loadCache();
  EXPECT_EQ(std::fmod(last.Weather.TemperatureC, 1.0), 0.5);

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "a" / "b"))
    names.push_back(e.path().filename().string());
  // A leftover temporary file would appear here as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"sidebar_cache.json"}) << "no temporary file left";
#ifndef _WIN32  // permission bits
  struct stat st;
  ASSERT_EQ(::stat(config.cachePath.c_str(), &st), 0);
  // With the umask of 022 set above, 0666 becomes 0644 for the file and 0777 becomes 0755 for the
  // folder.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
#endif

  // A folder where the file should be: the write fails and says so.
  fs::create_directories(dir / "blocked" / "sidebar_cache.json");
  // A file cannot take the place of a folder, so the last step of the write has to fail and the
  // status must report it.
  config.cachePath = (dir / "blocked" / "sidebar_cache.json").string();
  Service blocked(config);
  EXPECT_FALSE(blocked.persistCache(Snapshot{}).ok());
}

TEST_F(SidebarService, CacheNumbersIgnoreTheProcessLocale) {
  // While this object is active, number functions that follow the C locale use a decimal comma:
  // 22.4 would be written as 22,4 and read back as 22.
  sidebar_test::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no de_DE locale can be built here";
  Service s(config);
  Snapshot snap;
  snap.Weather.TemperatureC = 22.4;
  snap.Weather.WindSpeedKPH = 11.5;
  ASSERT_TRUE(s.persistCache(snap).ok());
  std::string text = readFile(config.cachePath);
  EXPECT_NE(text.find("\"temperatureC\": 22.4"), std::string::npos) << text;
  Snapshot back = s.loadCache();
  EXPECT_EQ(back.Weather.TemperatureC, 22.4);
  EXPECT_EQ(back.Weather.WindSpeedKPH, 11.5);

  // A whole refresh under that locale asks for the right coordinates.
  start();
  ASSERT_TRUE(waitIdle());
  // Request 0 is the geocoder lookup and request 1 the forecast. Decimal commas in the coordinates
  // would change the query.
  EXPECT_NE(server.requests()[1].query.find("latitude=31.2222&longitude=121.4581"),
            std::string::npos);
  EXPECT_EQ(service->Snapshot().Weather.TemperatureC, 22.4);
}

}  // namespace
}  // namespace calventa::sidebar
